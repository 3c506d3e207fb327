// A DPG file (Nintendo DS video) opened for the decoder: its MPEG-1 video
// section and its MP2 (or Vorbis) audio section, each read by FFmpeg's
// demuxer of its kind through a byte stream over the section, offered as
// the two streams of one input. The header gives the pictures' count and
// rate, which the video's own sequence headers may not state; seeking goes
// through its table of sequence headers.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/dpg_header.h"
#include "core/av_ptr.h"
#include "input/file_section.h"

class CZeDpgInput {
public:
  CZeDpgInput(const CZeDpgInput&) = delete;
  CZeDpgInput& operator=(const CZeDpgInput&) = delete;

  // Whether path is a regular file that starts as a DPG file does ("DPG"
  // and a version digit).
  static bool IsDpgFile(const char* path);
  // Null with one sentence in *error when the header's sections do not lie
  // inside the file.
  static std::unique_ptr<CZeDpgInput> Open(const std::string& path, std::string* error);

  // Opens format (empty on entry) on the video section, or on the audio
  // section of a DPG without pictures; avformat_open_input's result.
  int OpenFormat(ZeInputContextPtr& format, const char* url);
  // After format's stream information is read: the header's facts on the
  // video stream, and the audio section's stream added as the second one.
  // Negative (an AVERROR) when the audio section cannot be read.
  int AddAudioStream(AVFormatContext* format);
  // The next packet of either section, the earlier first: av_read_frame's
  // result. Video packets are timed by their count at the header's rate.
  int ReadPacket(AVFormatContext* format, AVPacket* p);
  // Both sections to the last sequence header at or before t (microseconds
  // from the start); negative when the demuxers refuse.
  int Seek(AVFormatContext* format, int64_t microseconds);
  int64_t FileSize() const { return m_fileSize; }

private:
  struct TableEntry {
    uint32_t picture;
    uint32_t offset;  // in the file
  };
  CZeDpgInput() = default;
  bool hasVideo() const { return m_header.videoSize > 0 && m_header.frames > 0 && m_rate.num > 0; }
  bool hasAudio() const { return m_header.audioSize > 0; }
  void readTable(const std::string& path);
  int openAudio(const char* url);
  // FFmpeg's demuxer of the audio section: MP2 is MPEG audio, Vorbis is Ogg.
  const char* audioDemuxer() const { return m_header.audioCodec == "vorbis" ? "ogg" : "mp3"; }
  void describeVideo(AVStream* video) const;
  int fillPending(AVFormatContext* format);
  double pendingSeconds(bool video) const;

  DpgHeader m_header;
  AVRational m_rate{0, 1};  // pictures per second, as the header states it
  int64_t m_fileSize = 0;
  std::vector<TableEntry> m_table;
  std::unique_ptr<CZeFileSection> m_videoSection, m_audioSection;
  ZeIoContextPtr m_videoIo, m_audioIo;
  // The audio section's own demuxer when the video is the main one; the
  // host's streams are its copies. Declared after the byte streams it reads
  // through, so that it is closed before they go.
  ZeInputContextPtr m_audio;
  int m_audioStream = -1;
  ZePacketPtr m_nextVideo, m_nextAudio;
  bool m_videoEnded = false, m_audioEnded = false;
  int64_t m_pictures = 0;
};
