// duvizeziru.Decoder: one media file opened for its pictures.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <duvizeziru/decoder/decoder.h>

#include "rgb_picture.h"

// Threads: any Python thread may call any member. Each call holds the
// object's lock, taken with the GIL released, so a thread waiting for a
// picture holds up neither the interpreter nor a close from elsewhere for
// longer than that wait.
class ZePyDecoder {
public:
  // pathBytes: the file name as the file system spells it. A kind's index
  // chooses its stream, -1 turns the kind off; video < -1 keeps the
  // library's own choice. Throws ZePyError when the file does not open or a
  // stream cannot be chosen.
  ZePyDecoder(const std::string& pathBytes, int video, int audio, int subtitle);

  // Stops the decoding threads and closes the file; later calls but Close
  // and IsClosed throw.
  void Close();
  bool IsClosed();

  std::vector<std::string> StreamNames(ZeStreamKind kind);
  // The chosen stream of the kind, -1 when off.
  int ChosenStream(ZeStreamKind kind);
  // index -1 turns the kind off. Throws when the stream cannot be chosen.
  void ChooseStream(ZeStreamKind kind, int index);

  // Seconds from the start of the streams.
  double Length();
  int Width();
  int Height();
  int DisplayWidth();
  double FrameRate();
  int SampleRate();
  int Channels();

  // (seconds, picture) of the next picture, None after the last one.
  pybind11::object NextVideoFrame();
  // Continues decoding from the key frame at or before seconds.
  bool Seek(double seconds);
  // The picture shown at seconds; throws when none decodes.
  pybind11::array_t<uint8_t> Snapshot(double seconds);

private:
  // The decoder with this object's lock held, throwing when it is closed.
  class Access;
  void startOnce();

  std::mutex m_mutex;
  std::unique_ptr<CZeDecoder> m_decoder;
  // For messages: the path as UTF-8, invalid bytes shown as U+FFFD.
  std::string m_shownPath;
  bool m_started = false;
  ZePyRgbPicture m_rgb;
};
