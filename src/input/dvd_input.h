// A DVD title opened for the demuxer: the disc, the reader of the title's
// cells and the FFmpeg byte stream over them, plus what the IFO says of the
// title's streams.
#pragma once

#include <memory>
#include <string>

#include <duvizeziru/input/disc_titles.h>

#include "core/av_ptr.h"
#include "input/dvd_disc.h"
#include "input/dvd_title_reader.h"

class CZeDvdInput {
public:
  ~CZeDvdInput();

  // Null with one sentence in *error when the disc, the title or its
  // chapters cannot be read.
  static std::unique_ptr<CZeDvdInput> Open(const std::string& path, const ZeTitleChoice& choice,
                                           std::string* error);

  // Opens format (empty on entry) on the title as an MPEG program stream;
  // avformat_open_input's result. url names the input in messages.
  int OpenFormat(ZeInputContextPtr& format, const char* url);
  // After the stream information is read: the subtitle streams get the
  // title's colours, and the streams the IFO describes their names.
  void DescribeStreams(AVFormatContext* format);
  // The IFO's name of the stream ("English AC-3 5.1"); null when it names
  // none.
  const std::string* TrackName(const AVStream* stream) const;
  // How long the chosen chapters play, by the IFO.
  double LengthSeconds() const { return m_lengthSeconds; }
  // The title read, from 1.
  int TitleIndex() const { return m_plan->facts.index; }

private:
  CZeDvdInput() = default;
  void giveSubtitlePalette(AVStream* stream) const;

  std::unique_ptr<CZeDvdDisc> m_disc;
  const ZeDvdTitlePlan* m_plan = nullptr;
  std::unique_ptr<CZeDvdTitleReader> m_reader;
  ZeIoContextPtr m_io;
  double m_lengthSeconds = 0;
};
