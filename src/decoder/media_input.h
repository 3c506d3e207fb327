// The opened input file: FFmpeg's format context plus one codec context per
// stream, each with the codec name the library reports for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/input/disc_titles.h>

#include "core/av_ptr.h"

// Owns every FFmpeg object it holds. Not thread-safe: the decoder serialises
// calls (the global lock for opening and closing decoders, the packet lock for
// reading).
class CZeDpgInput;
class CZeDvdInput;

class CZeMediaInput {
public:
  CZeMediaInput();
  ~CZeMediaInput();
  CZeMediaInput(const CZeMediaInput&) = delete;
  CZeMediaInput& operator=(const CZeMediaInput&) = delete;

  // avformat_open_input's result; on failure nothing stays open. A DVD disc
  // path opens the chosen title's cells (choice is ignored for other files);
  // when the disc refuses, OpenError() tells why.
  int Open(const char* utf8Path, const ZeTitleChoice& choice = ZeTitleChoice());
  // Why the last Open failed, when the input layer knows more than FFmpeg's
  // code says; "" otherwise.
  const std::string& OpenError() const { return m_openError; }
  // Whether a DVD title is open.
  bool IsDisc() const { return m_dvd != nullptr; }
  // The disc title open (from 1); 0 when the input is no disc.
  int DiscTitle() const;
  // The name the disc gives the stream ("English AC-3 5.1"); null when none.
  const std::string* TrackName(int fileIndex) const;
  // avformat_find_stream_info's result; on success every stream gets a fresh
  // codec context made from its parameters.
  int FindStreamInfo();
  void Close();
  // The next packet (av_read_frame's result); a DPG file's two sections
  // come interleaved.
  int ReadFrame(AVPacket* p);
  // Moves reading to the key picture at or before t (microseconds of the
  // file's clock) as av_seek_frame does with flags; negative when refused.
  int SeekTo(int64_t microseconds, int flags);
  // Moves reading back to the first packet of a stream format without an
  // index (MPEG program and transport streams); false for every other
  // format, which seeks to its start by time.
  bool RewindUnindexed();
  // The input's size in bytes: the whole file, the title's cells; 0 when
  // unknown.
  int64_t ByteSize() const;

  AVFormatContext* Format() const { return m_format.get(); }
  // The opened file's path, UTF-8; null while nothing is open.
  const char* Url() const { return m_format ? m_format->url : nullptr; }
  int StreamCount() const;
  // Null for an index outside 0..StreamCount()-1.
  AVStream* Stream(int fileIndex) const;
  AVCodecContext* Context(int fileIndex) const;
  // File index of one of this input's contexts, -1 for any other pointer.
  int IndexOfContext(const AVCodecContext* c) const;
  // Frees the stream's context and puts a fresh, unopened one in its place:
  // FFmpeg cannot reopen a context once opened or closed. The name goes back
  // to FFmpeg's short name of the codec.
  void RenewContext(int fileIndex);
  // The name reported for the stream's codec; empty for a bad index.
  const std::string& CodecName(int fileIndex) const;
  void SetCodecName(int fileIndex, const char* name);

private:
  struct StreamEntry {
    // Decoders open under the global lock, so their contexts are freed under it.
    ZeLockedCodecContextPtr context;
    std::string codecName;
  };
  ZeLockedCodecContextPtr makeContext(int fileIndex) const;
  // avformat_open_input on a plain file or URL.
  int openFile(const char* utf8Path);
  // Opens m_format through input (a DVD title, a DPG file's sections) once
  // made; on failure input goes and OpenError() says unreadable, or what
  // refused input.
  template <typename Input>
  int openThrough(std::unique_ptr<Input>& input, const char* url, const char* unreadable);
  void freeContexts();

  ZeInputContextPtr m_format;
  std::vector<StreamEntry> m_entries;
  // Outlive m_format, which reads through them.
  std::unique_ptr<CZeDvdInput> m_dvd;
  std::unique_ptr<CZeDpgInput> m_dpg;
  std::string m_openError;
};
