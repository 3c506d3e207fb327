// The audio and subtitle decoding threads of a decoder (the video thread is
// the decoder object itself).
#pragma once

#include <duvizeziru/core/thread.h>

class CZeDecoder;

// Runs the decoder's audio loop. Destroying it waits for the loop to end:
// set the audio exit flag and wake event first.
class CZeAudioThread : public CZeThread {
public:
  explicit CZeAudioThread(CZeDecoder* decoder) : m_decoder(decoder) {}
  ~CZeAudioThread() override { WaitForThreadExit(); }

protected:
  void Execute(void* arg) override;

private:
  CZeDecoder* m_decoder;
};

// The same for the subtitle loop.
class CZeSubtitleThread : public CZeThread {
public:
  explicit CZeSubtitleThread(CZeDecoder* decoder) : m_decoder(decoder) {}
  ~CZeSubtitleThread() override { WaitForThreadExit(); }

protected:
  void Execute(void* arg) override;

private:
  CZeDecoder* m_decoder;
};
