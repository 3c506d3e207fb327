// The library exports of the decoder class only what its header offers a
// host or a subclass: its state and the helpers working on it stay inside,
// so that they can change without breaking programs built against it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/test_paths.h"

namespace {

// The public and protected members the decoder's header declares.
const std::set<std::string> kDeclaredMembers = {
    // construction and the outcome of opening
    "CZeDecoder", "~CZeDecoder", "getLastError", "InitializeDecoder", "EstimateFileLength",
    "GetOpenFailure", "GetDiscTitle",
    // streams and their choice
    "GetVideoStreamCount", "GetVideoStreamName", "GetAudioStreamCount", "GetAudioStreamName",
    "GetSubtitleStreamCount", "GetSubtitleStreamName", "GetUnknownStreamCount",
    "GetVideoStreamFileIndex", "GetAudioStreamFileIndex", "GetSubtitleStreamFileIndex",
    "GetVideoStreamIndex", "GetAudioStreamIndex", "GetSubtitleStreamIndex", "SetVideoStreamIndex",
    "SetAudioStreamIndex", "SetSubtitleStreamIndex", "VideoStreamValidate", "AudioStreamValidate",
    "SubtitleStreamValidate", "IsStreamDefault", "StreamHasPackets", "GetStreamDetails",
    "SetVideoStreamCodecInfo", "SetAudioStreamCodecInfo", "SetSubtitleStreamCodecInfo",
    "ConvertStreamIndexToFileIndex", "ConvertFileIndexToStreamIndex", "GetStreamStartTime",
    "GetStreamCodecContext",
    // media information
    "GetVideoTimebase", "GetAudioTimebase", "GetSubtitleTimebase", "GetVideoTimeStamp",
    "GetAudioTimeStamp", "GetSubtitleTimeStamp", "GetVideoCodecName", "GetVideoCodecWidth",
    "GetVideoCodecHeight", "GetVideoDisplayWidth", "GetVideoDisplayHeight", "GetVideoPixelAspect",
    "IsinterlaceEncoded",
    "GetVideoFrameRate", "GetVideoFrameDuration", "GetVideoFrameDen", "GetVideoFrameNum",
    "GetVideoBitrate", "GetVideoLength", "GetAudioCodecName", "GetAudioSampleRate",
    "GetAudioSampleChannel", "GetAudioSampleFormat", "GetAudioBitrate", "GetAudioBytesPerSec",
    "GetAudioLength", "GetSubtitleCodecName", "GetFilePath", "GetFileName", "GetFileLength",
    "GetFileSize", "IsvalidateMediaFile", "IsDVD", "Clone", "getDecoderDescri", "GetTimeOrigin",
    "GetVideoStartTime", "SetKeepDeepPictures",
    "GetSubtitleContent", "GetSubtitleAssHeader",
    // frames, threads and seeking
    "getThumbnailFrame", "GetNextVideoFrame", "GetNextAudioFrame", "GetNextSubtitleFrame",
    "WaitNextVideoFrame", "WaitNextAudioFrame", "WaitNextSubtitleFrame", "IsVideoFinished",
    "IsAudioFinished", "IsSubtitleFinished", "DecodingFailed", "IsReadingHeldUpBy", "GetFileTags", "SeekMediaFile", "StartDecoder", "StartVideoDecoder",
    "StartAudioDecoder", "StartSubpDecoder", "ExitDecodeThread", "Execute", "AudioExcute",
    "SubtitleExcute", "initThumbnailFrame", "Seek", "flushVideoContext", "flushAudioContext",
    "flushSubpContext",
    // packets
    "ReadPacket", "GetPacket", "ClearPacketQueue", "generateRemainPacket", "synWorkPos",
    "nextSynWorkExist",
    // packets passed through undecoded
    "PassPacketsThrough", "GetCodecParameters", "TakeCodedPacket",
    // decoding
    "DecodeVideoFrame", "detectedFrameDuratiom", "checkPtsCorrect", "DecodeAudioFrame",
    "audioFrameDataEnough", "DecodeSubtitleFrame", "getSubtitleColormap", "changeRGBPalToYUVPal",
    "getSubtitlePallete",
};

// The member a demangled symbol names after "CZeDecoder::" ("" for none).
std::string DecoderMember(const std::string& symbol) {
  const std::string scope = "CZeDecoder::";
  size_t at = symbol.find(scope);
  if (at == std::string::npos) return "";
  size_t from = at + scope.size();
  return symbol.substr(from, symbol.find('(', from) - from);
}

TEST(DecoderExports, OnlyTheDeclaredMembersAreExported) {
  int status = -1;
  std::string table =
      ZeRunCommand("nm -D --defined-only -C '" + std::string(ZE_LIBRARY_FILE) + "'", &status);
  ASSERT_EQ(status, 0) << table;
  std::istringstream lines(table);
  std::set<std::string> exported;
  for (std::string line; std::getline(lines, line);) {
    std::string member = DecoderMember(line);
    if (!member.empty()) exported.insert(member);
    for (const char* internal : {"CZeDecoderState", "ZeDecoderKindState", "ZeDecodedPicture"})
      EXPECT_EQ(line.find(internal), std::string::npos) << line;
  }
  // The table was read: the interface of a decoder is there.
  ASSERT_TRUE(exported.count("GetNextVideoFrame")) << table;
  for (const std::string& member : exported)
    EXPECT_TRUE(kDeclaredMembers.count(member)) << "exported but not declared: " << member;
}

}  // namespace
