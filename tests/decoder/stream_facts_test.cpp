// The container's facts of each stream: its default mark and whether it
// delivers packets at all.
#include "decoder/decoder_probe.h"
#include "support/empty_track_vob.h"

namespace {

// Video, then three audio tracks: the first without a single packet, the
// second marked default, the third plain.
std::string threeAudioTracks(const std::string& name) {
  std::string path = ZeTestOutputPath(name);
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 "
               "-f lavfi -i sine=duration=1 -f lavfi -i sine=duration=1 -f lavfi -i sine=duration=1 "
               "-map 0:v -map 1:a -map 2:a -map 3:a -c:v mpeg4 -c:a mp2 -frames:a:0 0 "
               "-disposition:v 0 -disposition:a:0 0 -disposition:a:1 default -disposition:a:2 0 '" +
                   path + "'",
               &status);
  EXPECT_EQ(status, 0);
  return path;
}

TEST(ZeStreamFacts, DefaultMarksAndPacketsPerStream) {
  CZeDecoderProbe d(threeAudioTracks("facts_marks.mkv"));
  ASSERT_EQ(d.getLastError(), 0u);
  ASSERT_EQ(d.GetAudioStreamCount(), 3);
  const struct {
    ZeStreamKind kind;
    int index;
    bool isDefault;
    bool hasPackets;
  } cases[] = {
      {ZE_STREAM_KIND_VIDEO, 0, false, true},   {ZE_STREAM_KIND_AUDIO, 0, false, false},
      {ZE_STREAM_KIND_AUDIO, 1, true, true},    {ZE_STREAM_KIND_AUDIO, 2, false, true},
      {ZE_STREAM_KIND_AUDIO, 3, false, false},  {ZE_STREAM_KIND_AUDIO, -1, false, false},
      {ZE_STREAM_KIND_SUBTITLE, 0, false, false}, {ZE_STREAM_KIND_COUNT, 0, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.IsStreamDefault(c.kind, c.index), c.isDefault) << c.kind << "/" << c.index;
    EXPECT_EQ(d.StreamHasPackets(c.kind, c.index), c.hasPackets) << c.kind << "/" << c.index;
  }
}

// Packets that tell FFmpeg no sample rate or channels hold nothing: the
// all-zero MPEG audio track of a DVD dump counts as empty.
TEST(ZeStreamFacts, TrackWhosePacketsDecodeToNothingIsEmpty) {
  std::string path = ZeTestOutputPath("facts_empty_mp2.vob");
  ASSERT_TRUE(ZeMakeVobWithEmptyTrack(path));
  CZeDecoderProbe d(path);
  ASSERT_EQ(d.getLastError(), 0u);
  ASSERT_EQ(d.GetAudioStreamCount(), 2);
  EXPECT_FALSE(d.StreamHasPackets(ZE_STREAM_KIND_AUDIO, 0));
  EXPECT_TRUE(d.StreamHasPackets(ZE_STREAM_KIND_AUDIO, 1));
  EXPECT_TRUE(d.StreamHasPackets(ZE_STREAM_KIND_VIDEO, 0));
}

// The packet scan reads the file through its own reader: the decoder still
// reads from the start afterwards.
TEST(ZeStreamFacts, PacketScanLeavesTheDecoderWhereItWas) {
  std::string path = threeAudioTracks("facts_scan.mkv");
  CZeDecoderProbe fresh(path);
  CZeDecoderProbe scanned(path);
  ASSERT_TRUE(scanned.StreamHasPackets(ZE_STREAM_KIND_AUDIO, 2));
  for (int i = 0; i < 10; ++i) {
    int kind = fresh.ReadPacket();
    EXPECT_EQ(scanned.ReadPacket(), kind) << "packet " << i;
    if (kind < 0) break;
  }
}

}  // namespace
