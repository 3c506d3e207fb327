// The converter on inputs and arguments at the edge: a run succeeds only
// with the output its profile promises, and numbers too large for the
// library's times are refused before they are used. The real program on
// files made now by the ffmpeg CLI; outputs read back by ffprobe.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// A source whose video packets are all damaged still has its sound: a video
// profile that could encode no picture fails instead of writing a sound-only
// file (or a DPG nothing reads).
TEST(ConverterLimits, VideoProfileWithoutAPictureFails) {
  std::string source = ZeMakeFixture("limits_broken_video.mkv",
                                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                                     "-f lavfi -i sine=duration=3 -c:v mpeg4 -bsf:v noise=amount=1 -c:a mp2");
  for (const char* extension : {".mp4", ".dpg", ".avi"}) {
    std::string out = ZeTestOutputPath(std::string("limits_no_picture") + extension);
    ZeRunCommand("rm -f " + ZeQuote(out));
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --progress none");
    EXPECT_EQ(r.status, 1) << extension << "\n" << r.output;
    EXPECT_NE(r.output.find("no picture could be encoded"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("wrote"), std::string::npos) << r.output;
    EXPECT_FALSE(exists(out)) << out;
  }
}

// The same source to an audio profile is a conversion: the sound is there.
TEST(ConverterLimits, AudioProfileOfThatSourceSucceeds) {
  std::string source = ZeMakeFixture("limits_broken_video_a.mkv",
                                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                                     "-f lavfi -i sine=duration=3 -c:v mpeg4 -bsf:v noise=amount=1 -c:a mp2");
  std::string out = ZeTestOutputPath("limits_sound_only.mp3");
  ZeCliRun r = ZeRunConverter("convert -y " + ZeQuote(source) + " " + ZeQuote(out) + " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json p = ZeProbe(out);
  const nlohmann::json* a = ZeStreamOf(p, "audio");
  ASSERT_TRUE(a) << p.dump();
  EXPECT_NEAR(ZeProbeNumber(p["format"], "duration"), 3.0, 0.2);
}

// Times become whole 100 ns units: a number that does not fit is refused
// with a message naming the option, before any work.
TEST(ConverterLimits, HugeTimesAreRefused) {
  std::string source = ZeMakeFixture("limits_source.mp4",
                                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4");
  std::string out = ZeTestOutputPath("limits_time.mp4");
  std::string png = ZeTestOutputPath("limits_time.png");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --start 1e300", "--start"},
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --duration 1e300", "--duration"},
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --start=-1e19", "--start"},
      {"snapshot " + ZeQuote(source) + " " + ZeQuote(png) + " --at 1e300", "--at"},
  };
  for (const Case& c : cases) {
    ZeRunCommand("rm -f " + ZeQuote(out) + " " + ZeQuote(png));
    ZeCliRun r = ZeRunConverter(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find("option " + c.message + " wants a number of seconds up to"), std::string::npos)
        << c.args << "\n" << r.output;
    EXPECT_FALSE(exists(out) || exists(png)) << c.args;
  }
}

namespace {

struct Lengths {
  double container, video, audio;
};

Lengths lengthsOf(const std::string& path) {
  nlohmann::json p = ZeProbe(path);
  const nlohmann::json* v = ZeStreamOf(p, "video");
  const nlohmann::json* a = ZeStreamOf(p, "audio");
  Lengths l{ZeProbeNumber(p["format"], "duration"), NAN, NAN};
  // Matroska keeps each stream's length in a tag.
  auto streamLength = [](const nlohmann::json* s) -> double {
    if (!s) return NAN;
    double d = ZeProbeNumber(*s, "duration");
    if (!std::isnan(d)) return d;
    if (s->contains("tags") && (*s)["tags"].contains("DURATION")) {
      int h = 0, m = 0;
      double sec = 0;
      sscanf((*s)["tags"]["DURATION"].get<std::string>().c_str(), "%d:%d:%lf", &h, &m, &sec);
      return h * 3600.0 + m * 60.0 + sec;
    }
    return NAN;
  };
  l.video = streamLength(v);
  l.audio = streamLength(a);
  return l;
}

}  // namespace

// A clock that jumps far beyond the pictures is closed, not filled: 10 s of
// pictures whose sound jumps by an hour half way give about 10 s, not an
// hour of a still picture and silence. A hole in the sound while the
// pictures run is real and still filled with silence.
TEST(ConverterLimits, OutputLengthIsBoundedByTheInput) {
  struct Case {
    const char* name;
    const char* sound;  // 'sine' source and its timestamps
    double expected;    // seconds of output, video and audio alike
  };
  const Case cases[] = {
      {"jump", "-f lavfi -i sine=duration=10 -af \"asetpts='if(gte(T,5),PTS+3600/TB,PTS)'\"", 10},
      {"hole", "-f lavfi -i sine=duration=7 -af \"asetpts='if(gte(T,3),PTS+3/TB,PTS)'\"", 10},
  };
  for (const Case& c : cases) {
    std::string source = ZeMakeFixture(std::string("limits_clock_") + c.name + ".mkv",
                                       std::string("-f lavfi -i testsrc=size=320x240:rate=25:duration=10 ") +
                                           c.sound + " -c:v mpeg4 -c:a mp2");
    std::string out = ZeTestOutputPath(std::string("limits_clock_") + c.name + ".mp4");
    ZeCliRun r = ZeRunConverter("convert -y " + ZeQuote(source) + " " + ZeQuote(out) + " --progress none");
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.output;
    Lengths l = lengthsOf(out);
    EXPECT_NEAR(l.container, c.expected, 0.3) << c.name;
    EXPECT_NEAR(l.video, c.expected, 0.3) << c.name;
    EXPECT_NEAR(l.audio, c.expected, 0.3) << c.name;
  }
}

// Ctrl-C or SIGTERM while the last picture is repeated to the end of a
// longer sound also ends the run as interrupted (130, 143), with a
// playable file cut short.
TEST(ConverterLimits, StopWhileRepeatingTheLastPicture) {
  std::string source = ZeMakeFixture("limits_long_sound.mkv",
                                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                     "-f lavfi -i sine=duration=300 -c:v mpeg4 -c:a mp2");
  for (const char* signalName : {"INT", "TERM"}) {
    std::string out = ZeTestOutputPath(std::string("limits_final_") + signalName + ".mkv");
    std::string log = out + ".log";
    // Only the final phase writes more than the single second of pictures.
    // The log of an earlier run must not be taken for this one's progress.
    std::string command = "( rm -f " + ZeQuote(out) + " " + ZeQuote(log) + "; " + ZeConverterProgram() + " convert " +
                          ZeQuote(source) + " " + ZeQuote(out) +
                          " --profile mkv-h264-aac --progress json >" + ZeQuote(log) + " 2>&1" +
                          " & pid=$!; for i in $(seq 1200); do grep -q '\"frames\":[0-9]\\{3,\\}' " +
                          ZeQuote(log) + " && break; sleep 0.1; done; kill -" + signalName +
                          " $pid; wait $pid; echo \"exit=$?\" ) 2>&1";
    std::string output = ZeRunCommand(command);
    std::string expected = std::string("exit=") + (std::string(signalName) == "INT" ? "130" : "143");
    EXPECT_NE(output.find(expected), std::string::npos) << signalName << "\n" << output << ZeReadFile(log);
    nlohmann::json p = ZeProbe(out);
    const nlohmann::json* v = ZeStreamOf(p, "video");
    ASSERT_TRUE(v) << ZeReadFile(log);
    double frames = ZeProbeNumber(*v, "nb_read_frames");
    EXPECT_GE(frames, 100) << signalName;
    EXPECT_LT(frames, 300 * 25) << signalName << ": stopped before the end";
  }
}

// SIGTERM sent to the batch alone reaches its running conversion, which
// finishes its output; the files after it are not started, every file's
// state is reported and the batch exits as stopped.
TEST(ConverterLimits, StoppedBatchStartsNoNewJob) {
  std::string source = ZeMakeFixture("limits_batch_source.mkv",
                                     "-f lavfi -i testsrc=size=640x480:rate=25:duration=60 "
                                     "-f lavfi -i sine=duration=60 -c:v mpeg2video -q:v 5 -c:a mp2");
  std::string dir = ZeTestOutputPath("limits_batch");
  ZeRunCommand("rm -rf " + ZeQuote(dir) + " && mkdir -p " + ZeQuote(dir));
  std::string inputs;
  for (const char* name : {"a", "b", "c"}) {
    std::string copy = dir + "/" + name + ".mkv";
    ZeRunCommand("cp " + ZeQuote(source) + " " + ZeQuote(copy));
    inputs += " " + ZeQuote(copy);
  }
  std::string outDir = dir + "/out";
  std::string command = "( " + ZeConverterProgram() + " batch --profile mkv-h264-aac --jobs 1 --output-dir " +
                        ZeQuote(outDir) + inputs + " </dev/null & pid=$!; " + ZeWaitUntilWriting(outDir + "/a.mkv") +
                        "kill -TERM $pid; " +
                        "wait $pid; " +
                        "echo \"exit=$?\" ) 2>&1";
  std::string output = ZeRunCommand(command);
  EXPECT_NE(output.find("exit=143"), std::string::npos) << output;
  EXPECT_NE(output.find("stopped " + dir + "/a.mkv"), std::string::npos) << output;
  for (const char* name : {"b", "c"}) {
    EXPECT_NE(output.find("stopped " + dir + "/" + name + ".mkv -> " + outDir + "/" + name +
                          ".mkv: not started"),
              std::string::npos)
        << output;
    EXPECT_FALSE(exists(outDir + "/" + name + ".mkv")) << name;
  }
  EXPECT_NE(output.find("0 converted, 0 failed, 3 stopped"), std::string::npos) << output;
  // The running one was told, and kept what it wrote as a playable file.
  nlohmann::json p = ZeProbe(outDir + "/a.mkv");
  const nlohmann::json* v = ZeStreamOf(p, "video");
  ASSERT_TRUE(v) << output;
  EXPECT_LT(ZeProbeNumber(*v, "nb_read_frames"), 60 * 25) << "stopped before the end";
}

// FFmpeg's own complaints about a damaged input show with -v -v only.
TEST(ConverterLimits, FFmpegErrorsShowWithTwoVerboseFlags) {
  std::string source = ZeMakeFixture("limits_broken_video_v.mkv",
                                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                                     "-f lavfi -i sine=duration=3 -c:v mpeg4 -bsf:v noise=amount=1 -c:a mp2");
  std::string out = ZeTestOutputPath("limits_verbose.mp3");
  struct Case {
    const char* flags;
    bool shown;
  };
  for (const Case& c : {Case{"", false}, Case{"-v", false}, Case{"-v -v", true}}) {
    ZeCliRun r = ZeRunConverter(std::string(c.flags) + " decode " + ZeQuote(source));
    EXPECT_EQ(r.output.find("duvizeziru: FFmpeg: ") != std::string::npos, c.shown) << c.flags << "\n" << r.output;
  }
}

// Commands that only read end at the first Ctrl-C or SIGTERM, even while
// they wait on an input that sends nothing (a FIFO whose writer is silent).
// A watchdog kills what does not end, so a deaf command fails the test.
TEST(ConverterLimits, ReadingCommandsEndAtTheFirstSignal) {
  std::string dir = ZeTestOutputPath("limits_signals");
  ZeRunCommand("rm -rf " + ZeQuote(dir) + " && mkdir -p " + ZeQuote(dir));
  struct Case {
    const char* args;
    const char* signalName;
    const char* exitText;
  };
  const Case cases[] = {
      {"info in.fifo", "INT", "exit=130"},
      {"decode in.fifo", "TERM", "exit=143"},
      {"snapshot in.fifo out.png", "INT", "exit=130"},
  };
  for (const Case& c : cases) {
    std::string command = "cd " + ZeQuote(dir) + " && rm -f in.fifo && mkfifo in.fifo && ( " +
                          ZeConverterProgram() + " " + c.args + " & pid=$!; exec 3>in.fifo; sleep 1; kill -" +
                          c.signalName + " $pid; ( sleep 20; kill -KILL $pid ) >/dev/null 2>&1 & dog=$!; " +
                          "wait $pid; echo \"exit=$?\"; kill $dog; exec 3>&- ) 2>&1";
    std::string output = ZeRunCommand(command);
    EXPECT_NE(output.find(c.exitText), std::string::npos) << c.args << "\n" << output;
  }
  EXPECT_FALSE(exists(dir + "/out.png"));
}

// A FIFO is read once: info on one that a writer fills returns with the
// file's facts instead of waiting for a second writer.
TEST(ConverterLimits, InfoOnAFifoReturns) {
  std::string source = ZeMakeFixture("limits_fifo_source.mkv",
                                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4");
  std::string dir = ZeTestOutputPath("limits_fifo");
  ZeRunCommand("rm -rf " + ZeQuote(dir) + " && mkdir -p " + ZeQuote(dir));
  std::string command = "cd " + ZeQuote(dir) + " && mkfifo in.fifo && ( cat " + ZeQuote(source) +
                        " > in.fifo & timeout 60 " + ZeConverterProgram() + " info in.fifo; echo \"exit=$?\" ) 2>&1";
  std::string output = ZeRunCommand(command);
  EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
  EXPECT_NE(output.find("160x120"), std::string::npos) << output;
}

// What the file system or an encoder refuses is named: a full disk as such,
// a size below the encoder's minimum before anything is opened.
TEST(ConverterLimits, RefusalsAreNamed) {
  std::string source = ZeMakeFixture("limits_named_source.mp4",
                                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                     "-f lavfi -i sine=duration=2 -c:v mpeg4 -c:a aac");
  std::string out = ZeTestOutputPath("limits_named.mp4");
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"convert " + ZeQuote(source) + " /dev/full --profile ts-h264-aac", 1, "disk full writing '/dev/full'"},
      {"convert " + ZeQuote(source) + " " + ZeQuote(out) + " --size 8x8", 2,
       "video width 8 is out of range (16 to"},
  };
  for (const Case& c : cases) {
    ZeRunCommand("rm -f " + ZeQuote(out));
    ZeCliRun r = ZeRunConverter(c.args + " --progress none");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(r.output.find("keeps failing"), std::string::npos) << r.output;
    EXPECT_FALSE(exists(out));
  }
}
