// Streams copied instead of encoded: the source's packets land in the output
// byte for byte on its timeline, cuts start at a key frame and stay in sync,
// --copy auto copies only what no option changes, and a container that
// cannot hold the codec is refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/converter_cli.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Six seconds of H.264 (key frames every 2 s, B-frames) and AAC, as the
// ffmpeg CLI writes them into the container the extension names.
std::string h264AacClip(const std::string& name) {
  return ZeMakeFixture(name, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 "
                             "-f lavfi -i sine=f=440:sample_rate=48000:duration=6 "
                             "-c:v libx264 -preset veryfast -g 50 -bf 2 -c:a aac -b:a 128k");
}

struct Packet {
  double time = 0;  // presentation time, seconds
  double decodeTime = NAN, duration = NAN;
  bool key = false;
  std::string hash;  // MD5 of the payload
};

double secondsOf(const std::string& text) {
  char* end = nullptr;
  double seconds = strtod(text.c_str(), &end);
  return end != text.c_str() ? seconds : NAN;
}

// The packets of the first stream of a kind ("v" or "a"), in file order, as
// ffprobe reads them.
std::vector<Packet> packetsOf(const std::string& path, const char* kind) {
  std::string csv = ZeRunCommand(std::string("ffprobe -v error -select_streams ") + kind +
                                 ":0 -show_packets -show_data_hash MD5 -show_entries "
                                 "packet=pts_time,dts_time,duration_time,flags,data_hash -of csv=p=0 " +
                                 ZeQuote(path));
  std::vector<Packet> packets;
  std::istringstream lines(csv);
  std::string line;
  Packet packet;
  bool open = false;
  // A packet's side data (a transport stream's stream id) breaks its line
  // before the hash: the lines that carry on start with a comma.
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ',') {
      std::istringstream fields(line);
      std::string time, decodeTime, duration, flags;
      std::getline(fields, time, ',');
      std::getline(fields, decodeTime, ',');
      std::getline(fields, duration, ',');
      std::getline(fields, flags, ',');
      packet = {secondsOf(time), secondsOf(decodeTime), secondsOf(duration),
                flags.find('K') != std::string::npos, ""};
      open = true;
    }
    size_t hash = line.find("MD5:");
    if (!open || hash == std::string::npos) continue;
    packet.hash = line.substr(hash, line.find(',', hash) - hash);
    packets.push_back(packet);
    open = false;
  }
  return packets;
}

// Same packets: count, bytes, and the spacing of their times.
void expectSamePackets(const std::vector<Packet>& expected, const std::vector<Packet>& written,
                       const std::string& what) {
  ASSERT_EQ(written.size(), expected.size()) << what;
  ASSERT_FALSE(expected.empty()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written[i].hash, expected[i].hash) << what << " packet " << i;
    EXPECT_NEAR(written[i].time - written[0].time, expected[i].time - expected[0].time, 0.0015)
        << what << " packet " << i;
  }
}

ZeCliRun convert(const std::string& source, const std::string& out, const std::string& options) {
  return ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + options + " -y --progress none");
}

// H.264 and AAC from Matroska and from MPEG-TS (start codes, ADTS headers)
// into MP4: the packets are the source's, or where MP4 stores the stream in
// its own framing, those the ffmpeg CLI's own copy writes.
TEST(ConverterCopy, CopiedStreamsKeepEveryPacket) {
  const std::string mkv = h264AacClip("copy_source.mkv");
  const std::string ts = ZeMakeFixture("copy_source.ts", "-i " + ZeQuote(mkv) + " -c copy");
  const std::string tsByCli = ZeMakeFixture("copy_ts_by_cli.mp4", "-i " + ZeQuote(ts) + " -c copy");
  const struct {
    std::string source, expected, output;
  } cases[] = {
      {mkv, mkv, "copy_mkv.mp4"},
      {ts, tsByCli, "copy_ts.mp4"},
      {mkv, mkv, "copy_mkv.mkv"},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = convert(c.source, out, "--copy-video --copy-audio");
    ASSERT_EQ(r.status, 0) << c.output << "\n" << r.output;
    for (const char* kind : {"v", "a"})
      expectSamePackets(packetsOf(c.expected, kind), packetsOf(out, kind), c.output + std::string(" ") + kind);
    EXPECT_EQ(ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(out) + " -f null - 2>&1"), "") << c.output;
  }
}

// --copy auto copies a stream whose codec is the profile's, unless an
// option changes its pictures or sound: that one is encoded.
TEST(ConverterCopy, CopyAutoCopiesWhatNoOptionChanges) {
  const std::string source = h264AacClip("auto_source.mkv");
  const struct {
    const char* output;
    const char* options;
    bool videoCopied, audioCopied;
  } cases[] = {
      {"auto_both.mp4", "--copy auto", true, true},
      {"auto_sized.mp4", "--copy auto --size 640x360", false, true},
      {"auto_rate.mp4", "--copy auto --audio-bitrate 96000", true, false},
      {"auto_none.mp4", "", false, false},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = convert(source, out, c.options);
    ASSERT_EQ(r.status, 0) << c.output << "\n" << r.output;
    EXPECT_EQ(packetsOf(out, "v")[0].hash == packetsOf(source, "v")[0].hash, c.videoCopied) << c.output;
    EXPECT_EQ(packetsOf(out, "a")[1].hash == packetsOf(source, "a")[1].hash, c.audioCopied) << c.output;
  }
}

// A cut of copied video starts at the key frame before --start (2.0 s for a
// start of 2.5 s), the converter says so, and the sound starts with it,
// whether it is copied or encoded.
TEST(ConverterCopy, CopiedCutStartsAtAKeyFrameInStep) {
  const std::string source = h264AacClip("cut_source.mkv");
  std::vector<Packet> sourceVideo = packetsOf(source, "v");
  const Packet* key = nullptr;
  for (const Packet& p : sourceVideo)
    if (p.key && p.time <= 2.5 && (!key || p.time > key->time)) key = &p;
  ASSERT_TRUE(key && key->time > 1.9) << "the source's key frames are 2 s apart";
  for (const char* options : {"--copy-video --copy-audio", "--copy-video"}) {
    std::string out = ZeTestOutputPath("cut_copy.mp4");
    ZeCliRun r = convert(source, out, std::string(options) + " --start 2.5 --duration 2");
    ASSERT_EQ(r.status, 0) << options << "\n" << r.output;
    EXPECT_NE(r.output.find("starts at its key frame at 2.0"), std::string::npos) << r.output;
    std::vector<Packet> video = packetsOf(out, "v"), audio = packetsOf(out, "a");
    ASSERT_FALSE(video.empty() || audio.empty()) << options;
    EXPECT_TRUE(video[0].key) << options;
    EXPECT_EQ(video[0].hash, key->hash) << options;
    EXPECT_NEAR(audio[0].time, video[0].time, 1024.0 / 48000) << options;
    nlohmann::json probe = ZeProbe(out);
    EXPECT_NEAR(ZeProbeNumber(probe["format"], "duration"), 2.0, 0.2) << options;
  }
}

// The span a stream's packets cover: from the earliest start to the latest
// end, in seconds.
struct Span {
  double start = INFINITY, end = -INFINITY;
};

Span spanOf(const std::vector<Packet>& packets) {
  Span span;
  for (const Packet& p : packets) {
    span.start = std::min(span.start, p.time);
    span.end = std::max(span.end, p.time + p.duration);
  }
  return span;
}

// A transport stream has no index: a seek lands between key frames, and
// the copy goes back to the key frame at or before the start and writes
// every packet from there once, in decode order; --duration ends it before
// the first picture shown at the end (later ones in decode order may refer
// to it). The sound covers the same time.
TEST(ConverterCopy, CopiedCutsOfATransportStreamStartAtTheirKeyFrame) {
  const std::string ts = ZeMakeFixture("tscut_source.ts",
                                       "-f lavfi -i testsrc=size=320x240:rate=25:duration=12 "
                                       "-f lavfi -i sine=duration=12 -c:v libx264 -g 125 -bf 2 -c:a aac");
  const std::vector<Packet> source = packetsOf(ts, "v");
  const double origin = ZeProbeNumber(ZeProbe(ts)["format"], "start_time");
  const struct {
    const char* output;
    double start, duration;  // duration < 0: to the end
  } cases[] = {
      {"tscut_6.mkv", 6, -1},
      {"tscut_6.mp4", 6, -1},
      {"tscut_05.mkv", 0.5, -1},
      {"tscut_05.mp4", 0.5, -1},
      {"tscut_0_2.mp4", 0, 2},
  };
  // The ffmpeg CLI's whole copy into the same container frames the packets
  // as that container stores them, one for one with the source.
  const std::vector<Packet> wholeMkv =
      packetsOf(ZeMakeFixture("tscut_whole.mkv", "-i " + ZeQuote(ts) + " -c copy"), "v");
  const std::vector<Packet> wholeMp4 =
      packetsOf(ZeMakeFixture("tscut_whole.mp4", "-i " + ZeQuote(ts) + " -c copy"), "v");
  for (const auto& c : cases) {
    const std::string output = c.output;
    const std::vector<Packet>& reference = output.find(".mkv") != std::string::npos ? wholeMkv : wholeMp4;
    ASSERT_EQ(reference.size(), source.size()) << output;
    size_t key = 0;
    for (size_t i = 0; i < source.size(); ++i)
      if (source[i].key && source[i].time <= origin + c.start + 1e-6) key = i;
    // Without a start the cut counts from the file's first time.
    double t0 = c.start > 0 ? source[key].time : origin;
    size_t last = source.size();
    for (size_t i = key; c.duration >= 0 && i < source.size() && last == source.size(); ++i)
      if (source[i].time >= t0 + c.duration) last = i;
    const std::vector<Packet> expected(reference.begin() + key, reference.begin() + last);

    std::string out = ZeTestOutputPath(output);
    std::string options = "--copy-video --copy-audio --start " + std::to_string(c.start);
    if (c.duration >= 0) options += " --duration " + std::to_string(c.duration);
    ZeCliRun r = convert(ts, out, options);
    ASSERT_EQ(r.status, 0) << output << "\n" << r.output;
    std::vector<Packet> video = packetsOf(out, "v"), audio = packetsOf(out, "a");
    ASSERT_FALSE(video.empty() || audio.empty()) << output;
    EXPECT_TRUE(video[0].key) << output;
    expectSamePackets(expected, video, output);
    // Matroska stores no decode times: ffprobe gives those it can derive.
    double previous = -INFINITY;
    for (size_t i = 0; i < video.size(); ++i) {
      if (std::isnan(video[i].decodeTime)) continue;
      EXPECT_GT(video[i].decodeTime, previous) << output << " packet " << i;
      previous = video[i].decodeTime;
    }
    Span pictures = spanOf(video), sound = spanOf(audio);
    EXPECT_NEAR(sound.start, pictures.start, 0.05) << output;
    EXPECT_NEAR(sound.end, pictures.end, 0.1) << output;
    if (c.duration >= 0) {
      EXPECT_NEAR(sound.end - sound.start, c.duration, 0.05) << output;
    }
    EXPECT_EQ(ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(out) + " -f null - 2>&1"), "") << output;
  }
}

// A copy the output cannot take is refused (exit 2) with its reason, and no
// file is written.
TEST(ConverterCopy, ImpossibleCopiesAreRefused) {
  const std::string source = h264AacClip("refused_source.mkv");
  const struct {
    const char* output;
    const char* options;
    const char* message;
  } cases[] = {
      {"refused.webm", "--copy-video", "--copy-video: the webm container cannot hold h264"},
      {"refused.ac3", "--copy-audio", "--copy-audio: the ac3 container cannot hold aac"},
      {"refused_size.mp4", "--copy-video --size 640x360", "--copy-video: it does not go with --size"},
      {"refused_rate.mp4", "--copy-audio --sample-rate 44100", "--copy-audio: it does not go with --sample-rate"},
      {"refused_kind.m4a", "--copy-video", "--copy-video: this profile writes no video"},
      {"refused_word.mp4", "--copy all", "--copy takes auto"},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = convert(source, out, c.options);
    EXPECT_EQ(r.status, 2) << c.output << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(exists(out)) << c.output;
  }
}

}  // namespace
