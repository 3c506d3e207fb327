/*
 * Feeds hand-made packets to the DPG assembler and compares the finished file with the expected
 * header fields, sections and sequence header table. In the fixture, video() and audio() pass
 * packets on to the assembler, which keeps them in two temporary files beside the output; finish()
 * then joins them, lets go of assembler and output, and loads the result into file. Packets
 * therefore have to be written before finish(), and file can be examined only after it. Two tests
 * without the fixture cover an output that refuses writes and a folder that doesn't exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <duvizeziru/core/file.h>
#include <duvizeziru/core/text.h>

#include "muxer/dpg_assembler.h"
#include "muxer/dpg_test_reader.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The time base is the duration of one picture, so the default 1/24 means 24 pictures a second.
ZeDpgStreamFacts videoAndMp2(int num = 1, int den = 24) {
  ZeDpgStreamFacts facts;
  facts.hasVideo = true;
  facts.timeBaseNum = num;
  facts.timeBaseDen = den;
  facts.hasAudio = true;
  facts.sampleRate = 32000;
  facts.audioCodec = ZE_DPG_AUDIO_MP2;
  return facts;
}

// Writes the packets through an assembler and reads the file back.
class DpgAssembly : public ::testing::Test {
protected:
  // The file is named after the running test, which keeps tests from sharing an output or the
  // temporary files whose names are built from it.
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path = ZeTestOutputPath(std::string("assembly_") + info->name() + ".dpg");
    output = std::make_unique<CZeFile>(ZeUtf8ToUtf16(path).c_str(), ZE_FILE_CREATE);
    assembler = std::make_unique<CZeDpgAssembler>(ZeUtf8ToUtf16(path));
    ASSERT_TRUE(assembler->isReady());
  }
  // A failed ASSERT in a helper returns from the helper alone; the test itself goes on.
  void video(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(assembler->writeVideoPacket(bytes.data(), static_cast<int>(bytes.size())), 0);
  }
  void audio(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(assembler->writeAudioPacket(bytes.data(), static_cast<int>(bytes.size())), 0);
  }
  // The order matters: the assembler goes first, taking its temporary files along, then the output
  // is closed, and only then is the file read back. A failed assembly takes the same way, so its
  // result is returned at the end.
  int finish(const ZeDpgStreamFacts& facts) {
    int result = assembler->assemble(*output, facts);
    assembler.reset();
    output.reset();
    EXPECT_TRUE(file.load(path));
    return result;
  }

  std::string path;
  std::unique_ptr<CZeFile> output;
  std::unique_ptr<CZeDpgAssembler> assembler;
  ZeTestDpgFile file;
};

TEST_F(DpgAssembly, HeaderDescribesStreamsAndSections) {
  ZeTestMpegBytes mpeg;
  mpeg.sequenceHeader().gop().picture(1, 40).picture(2, 30);
  std::vector<uint8_t> mp2(417, 0x33);
  video(mpeg.bytes);
  audio(mp2);
  audio(mp2);
  ASSERT_EQ(finish(videoAndMp2(1001, 24000)), 0);

  EXPECT_EQ(file.magic(), "DPG2");
  // The count is of packets, not of pictures found in the data: two pictures went in as one
  // packet.
  EXPECT_EQ(file.frameCount(), 1u);
  // The rate is stored times 256 and rounded: 24000 / 1001 * 256 = 6137.9, giving 6138.
  EXPECT_EQ(file.frameRate(), 6138u);
  EXPECT_EQ(file.sampleRate(), 32000u);
  EXPECT_EQ(file.audioCodec(), 0u);
  EXPECT_EQ(file.audioOffset(), 48u);
  EXPECT_EQ(file.audioSize(), 834u);
  EXPECT_EQ(file.videoOffset(), 884u);  // 882 rounded up to 4
  EXPECT_EQ(file.videoSize(), mpeg.bytes.size());
  EXPECT_EQ(file.tableOffset(), (884u + mpeg.bytes.size() + 3) / 4 * 4);
  EXPECT_EQ(file.lastField(), 3u);
  std::vector<uint8_t> twoPackets(834, 0x33);
  EXPECT_EQ(file.audio(), twoPackets);
  EXPECT_EQ(file.video(), mpeg.bytes);
  EXPECT_EQ(file.bytes.size(), file.tableOffset() + file.tableSize());
  // Table offsets count from the start of the file, not of the video section.
  EXPECT_EQ(file.table(), (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 884u}}));
}

TEST_F(DpgAssembly, AudioOnlyPadsToTheVideoOffsetAndHasNoVideoFields) {
  std::vector<uint8_t> mp2(1001, 0xA5);
  audio(mp2);
  ZeDpgStreamFacts facts;
  facts.hasAudio = true;
  facts.sampleRate = 32000;
  facts.audioCodec = ZE_DPG_AUDIO_VORBIS;
  ASSERT_EQ(finish(facts), 0);

  EXPECT_EQ(file.frameCount(), 0u);
  EXPECT_EQ(file.frameRate(), 0u);
  EXPECT_EQ(file.lastField(), 0u);
  EXPECT_EQ(file.audioCodec(), 3u);
  // 48 + 1001 = 1049, rounded up to a multiple of 4. The three bytes between must be zero.
  EXPECT_EQ(file.videoOffset(), 1052u);
  EXPECT_EQ(file.videoSize(), 0u);
  EXPECT_EQ(file.tableOffset(), 1052u);
  EXPECT_EQ(file.tableSize(), 0u);
  ASSERT_EQ(file.bytes.size(), 1052u);
  EXPECT_EQ(file.audio(), mp2);
  EXPECT_EQ(file.bytes[1049], 0);
  EXPECT_EQ(file.bytes[1050], 0);
  EXPECT_EQ(file.bytes[1051], 0);
}

// The second block starts 8 bytes before the first one's end; a sequence
// header cut by the 1024-byte boundary is found there.
TEST_F(DpgAssembly, VideoOf1030BytesIsCopiedWholeAndScannedAcrossTheBlockEdge) {
  ZeTestMpegBytes mpeg;
  // The picture's 990 bytes and the 28 other bytes put the second header at 1018. Six of its
  // twelve bytes lie before the 1024 boundary and six after it.
  mpeg.sequenceHeader().gop().picture(1, 1018 - 28).sequenceHeader();  // bytes 1018 to 1029
  mpeg.filler(1030 - mpeg.bytes.size());
  ASSERT_EQ(mpeg.bytes.size(), 1030u);
  video(mpeg.bytes);
  ASSERT_EQ(finish(videoAndMp2()), 0);

  EXPECT_EQ(file.videoOffset(), 48u);
  EXPECT_EQ(file.video(), mpeg.bytes);
  EXPECT_EQ(file.table(), (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 48u}, {1u, 48u + 1018u}}));
  EXPECT_EQ(file.tableSize(), 16u);
}

TEST_F(DpgAssembly, TableCountsThePicturesBeforeEachSequenceHeader) {
  ZeTestMpegBytes mpeg;
  mpeg.sequenceHeader().gop();
  // Types 1, 2 and 3 are I, P and B pictures. These fifteen come before the second sequence
  // header, and the D picture after them must not raise its entry to 16.
  const int types[15] = {1, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3};
  for (int type : types) mpeg.picture(type, 180);
  mpeg.picture(4, 10);  // a D picture is not counted
  size_t second = mpeg.bytes.size();
  mpeg.sequenceHeader().gop().picture(1, 180).picture(2, 180);
  video(mpeg.bytes);
  ASSERT_EQ(finish(videoAndMp2()), 0);

  uint32_t offset = file.videoOffset();
  EXPECT_EQ(file.table(), (std::vector<std::pair<uint32_t, uint32_t>>{{0u, offset},
                                                                      {15u, offset + uint32_t(second)}}));
  EXPECT_EQ(file.tableSize(), 16u);
  EXPECT_EQ(file.video(), mpeg.bytes);
  // The start code bytes 00 00 01 B3 read as a little-endian number, which proves that the offset
  // hits the header itself.
  EXPECT_EQ(file.u32(file.table()[1].second), 0xB3010000u);
}

TEST_F(DpgAssembly, EightBytesOfVideoAreCopiedButNotScanned) {
  // The bytes begin with a sequence header's start code, so a scan would have produced a table
  // entry.
  const std::vector<uint8_t> eight = {0x00, 0x00, 0x01, 0xB3, 0x10, 0x00, 0xC0, 0x12};
  video(eight);
  ASSERT_EQ(finish(videoAndMp2()), 0);
  EXPECT_EQ(file.video(), eight);
  EXPECT_EQ(file.tableSize(), 0u);
  EXPECT_EQ(file.bytes.size(), file.tableOffset());
}

TEST_F(DpgAssembly, EmptyPacketsAreNeitherStoredNorCounted) {
  ZeTestMpegBytes mpeg;
  mpeg.sequenceHeader().gop().picture(1, 20);
  video(mpeg.bytes);
  ASSERT_EQ(assembler->writeVideoPacket(nullptr, 0), 0);
  ASSERT_EQ(assembler->writeAudioPacket(nullptr, 0), 0);
  EXPECT_EQ(assembler->videoPacketCount(), 1u);
  EXPECT_EQ(assembler->videoBytes(), mpeg.bytes.size());
  EXPECT_EQ(assembler->audioBytes(), 0u);
  ASSERT_EQ(finish(videoAndMp2()), 0);
  EXPECT_EQ(file.frameCount(), 1u);
}

TEST_F(DpgAssembly, TemporaryFilesLiveUntilTheAssemblerGoes) {
  EXPECT_TRUE(exists(path + ".dpgv"));
  EXPECT_TRUE(exists(path + ".dpga"));
  video({1, 2, 3});
  // Called directly instead of through finish(), because the assembler must outlive the assembly
  // here. Afterwards it takes no more packets and can't assemble again: each such call returns -1.
  ASSERT_EQ(assembler->assemble(*output, videoAndMp2()), 0);
  EXPECT_EQ(assembler->writeVideoPacket(reinterpret_cast<const uint8_t*>("x"), 1), -1);
  EXPECT_EQ(assembler->writeAudioPacket(reinterpret_cast<const uint8_t*>("x"), 1), -1);
  EXPECT_EQ(assembler->assemble(*output, videoAndMp2()), -1);
  assembler.reset();
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
  EXPECT_TRUE(exists(path));
}

TEST_F(DpgAssembly, ShortReadOfATemporaryFileIsReported) {
  audio(std::vector<uint8_t>(3000, 0x11));
  // Another, shorter file takes the temporary file's name.
  ASSERT_EQ(unlink((path + ".dpga").c_str()), 0);
  // Five bytes now stand where 3000 were written. The unlink before it matters, since opening the
  // existing name for writing would empty the assembler's own file instead of putting another in
  // its place.
  FILE* shorter = fopen((path + ".dpga").c_str(), "wb");
  ASSERT_NE(shorter, nullptr);
  fputs("short", shorter);
  fclose(shorter);
  ZeLogCapture log;
  EXPECT_EQ(finish(videoAndMp2()), -1);
  EXPECT_EQ(log.Count("Failed to read DPG temporary file.", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(exists(path + ".dpga"));
}

TEST(DpgAssemblyOutput, FailedWriteIsReported) {
  std::string path = ZeTestOutputPath("assembly_full.dpg");
  // On Linux this device opens normally but fails writes as if the disk were full. The temporary
  // files use a normal path, so the packets are still accepted and the failure comes from the
  // assembly.
  CZeFile full(u"/dev/full", ZE_FILE_CREATE);
  ASSERT_TRUE(full.IsOpen());
  {
    // The inner scope destroys the assembler before the checks that its temporary files are gone.
    CZeDpgAssembler assembler(ZeUtf8ToUtf16(path));
    std::vector<uint8_t> bytes(5000, 0x22);
    ASSERT_EQ(assembler.writeAudioPacket(bytes.data(), 5000), 0);
    ZeLogCapture log;
    EXPECT_EQ(assembler.assemble(full, videoAndMp2()), -1);
    EXPECT_EQ(log.Count("Failed to write DPG File.", ZE_LOG_ERROR), 1);
  }
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
}

TEST(DpgAssemblyOutput, UnwritableFolderCreatesNothing) {
  CZeDpgAssembler assembler(u"/nonexistent-folder/movie.dpg");
  EXPECT_FALSE(assembler.isReady());
  uint8_t byte = 0;
  EXPECT_EQ(assembler.writeVideoPacket(&byte, 1), -1);
  EXPECT_EQ(assembler.writeAudioPacket(&byte, 1), -1);
}

}  // namespace
