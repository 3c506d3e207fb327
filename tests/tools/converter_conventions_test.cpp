// The converter's command-line conventions, through the real program: file
// names as bytes, the container named by the extension, help and version,
// exit statuses, JSON progress on standard output, plain error sentences.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

using nlohmann::json;

namespace {

// Runs the converter as a child process through the shell and judges it from outside: by its exit
// status, its two output streams and the files it leaves. converter() builds the command line and
// returns a CliResult; probe(), probeCodecs() and formatOf() then let ffprobe say what was really
// written, so the program's own account of a file is not relied on. The input is mostly the
// one-second clip(), made on first use and shared by the tests of a process. Refusals are checked
// three ways: the status, a fragment of the message, and that no output exists.
struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the converter with args (already quoted where needed) in folder dir
// (the tests' folder when empty); the two output streams are kept apart.
CliResult converter(const std::string& args, const std::string& dir = "") {
  // The process id keeps parallel test processes apart, the counter keeps the runs within one
  // process apart, so no run overwrites the captured streams of another.
  static int serial = 0;
  std::string base = ZeTestOutputPath("conventions_run_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(serial++));
  CliResult r;
  // The && keeps the converter from running in the wrong folder when the cd fails; the shell's
  // failure then shows up in the status.
  std::string cd = dir.empty() ? "" : "cd " + ZeQuote(dir) + " && ";
  // Standard input comes from /dev/null, so a run can never sit waiting for a terminal.
  ZeRunCommand(cd + ZeConverterProgram() + " " + args + " </dev/null >" + ZeQuote(base + ".out") + " 2>" +
                   ZeQuote(base + ".err"),
               &r.status);
  r.out = ZeReadFile(base + ".out");
  r.err = ZeReadFile(base + ".err");
  return r;
}

// lstat does not follow links, so even a dangling symbolic link counts as something created under
// that name.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Gives an empty object when ffprobe fails or prints no valid JSON. Callers can then use value()
// with a default and see a mismatch instead of an exception.
json probe(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -show_format -show_streams -of json " + ZeQuote(path),
                                 &status);
  // The false turns parse exceptions off: bad text gives a discarded value, which the next line
  // tests for.
  json facts = json::parse(out, nullptr, false);
  return status == 0 && !facts.is_discarded() ? facts : json::object();
}

// The codec names of the file's streams, comma separated.
std::string probeCodecs(const std::string& path) {
  std::string joined;
  // value() returns a copy, so the list being walked outlives the temporary that probe() returned.
  // Codecs keep the stream order: video then audio gives "h264,aac", a single audio stream just
  // "flac".
  for (const json& s : probe(path).value("streams", json::array()))
    joined += (joined.empty() ? "" : ",") + s.value("codec_name", "?");
  return joined;
}

// Gives "" for a file that is absent or that ffprobe cannot read, which matches none of the
// formats expected below.
std::string formatOf(const std::string& path) {
  return probe(path).value("format", json::object()).value("format_name", "");
}

// A short clip with pictures and sound, made by the ffmpeg CLI; tests run in
// parallel processes, each makes its own.
const std::string& clip() {
  // The lambda runs once, when the static is first initialised; later calls in the same process
  // reuse the file.
  static const std::string path = [] {
    std::string p = ZeTestOutputPath("conventions_clip_" + std::to_string(::getpid()) + ".mkv");
    int status = 0;
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                 "-f lavfi -i sine=duration=1 -c:v mpeg4 -c:a mp2 " + ZeQuote(p) + " 2>&1",
                 &status);
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a string
    // cannot do.
    EXPECT_EQ(status, 0);
    return p;
  }();
  return path;
}

TEST(ConverterNames, NamesThatAreNotUtf8OpenAndAreWrittenByteForByte) {
  // 0xE9 opens a three-byte UTF-8 sequence, but a space follows, so the name is not valid UTF-8.
  // The space also ends the hex escape.
  std::string input = ZeTestOutputPath("lat\xE9 in.mkv");
  std::string output = ZeTestOutputPath("out\xE9\xFF.mp4");
  // The same name with each of the two invalid bytes turned into U+FFFD, which is EF BF BD in
  // UTF-8. It must not appear on disk, yet it is what the JSON has to show.
  std::string replaced = ZeTestOutputPath("out\xEF\xBF\xBD\xEF\xBF\xBD.mp4");
  // A hard link gives the clip this name without copying it.
  ASSERT_EQ(link(clip().c_str(), input.c_str()), 0);
  CliResult r = converter("convert " + ZeQuote(input) + " " + ZeQuote(output) + " --progress none");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(output)) << "written under the bytes given";
  // A file under this name would mean that the path was converted to text and back on its way to
  // the file system.
  EXPECT_FALSE(exists(replaced));
  EXPECT_EQ(probeCodecs(output), "h264,aac");
  CliResult info = converter("info " + ZeQuote(output) + " --json");
  EXPECT_EQ(info.status, 0) << info.err;
  // JSON must be UTF-8: the bytes that are not show as U+FFFD.
  json facts = json::parse(info.out, nullptr, false);
  ASSERT_FALSE(facts.is_discarded()) << info.out;
  EXPECT_EQ(facts.value("path", ""), replaced);
}

TEST(ConverterNames, DoubleDashEndsTheOptions) {
  std::string dir = ZeTestOutputPath("dash_dir");
  // The result is not checked because the folder may be there from an earlier run; the link below
  // fails if it is not usable.
  mkdir(dir.c_str(), 0755);
  // With its folder in front the name does not begin with a dash. Only the bare "-in.mkv" does,
  // which is why the converter is run inside dir.
  std::string input = dir + "/-in.mkv";
  // link() fails when the new name exists, so one left by an earlier run has to go first.
  remove(input.c_str());
  ASSERT_EQ(link(clip().c_str(), input.c_str()), 0);
  std::string output = dir + "/-x.mp4";
  // Without this, a file from an earlier run would make the check after the refused run fail.
  remove(output.c_str());
  CliResult refused = converter("convert -in.mkv -x.mp4 --progress none", dir);
  EXPECT_EQ(refused.status, 2) << "-in.mkv reads as an option";
  EXPECT_FALSE(exists(output));
  // All options stand before the "--"; what follows it is taken as file names, dash or not.
  CliResult r = converter("convert --progress none -- -in.mkv -x.mp4", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(probeCodecs(output), "h264,aac");
}

// One output name and what ffprobe must report for it. The name needs a single dot with only
// letters and digits after it, since that part also becomes the test's name.
struct ExtensionCase {
  const char* name;     // output file name
  const char* format;   // ffprobe's format_name
  const char* codecs;   // ffprobe's codec names, comma separated
};

class ConverterExtensions : public ::testing::TestWithParam<ExtensionCase> {};

// Without --profile the output's extension, in any case, picks the container
// and its default codecs.
TEST_P(ConverterExtensions, ExtensionPicksTheDefaultProfile) {
  const ExtensionCase& c = GetParam();
  std::string output = ZeTestOutputPath(std::string("by_extension_") + c.name);
  CliResult r = converter("convert " + ZeQuote(clip()) + " " + ZeQuote(output) + " --progress none");
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole string is compared. ffprobe names one reader for Matroska and WebM, "matroska,webm",
  // so those two cases differ only in their codecs.
  EXPECT_EQ(formatOf(output), c.format);
  // For the audio containers this also proves that the clip's pictures were left out: one codec
  // name means one stream.
  EXPECT_EQ(probeCodecs(output), c.codecs);
}

// Each row becomes a test of its own, such as
// Outputs/ConverterExtensions.ExtensionPicksTheDefaultProfile/mp4.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ConverterExtensions,
    ::testing::Values(ExtensionCase{"a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264,aac"},
                      ExtensionCase{"a.MKV", "matroska,webm", "h264,aac"},
                      ExtensionCase{"a.avi", "avi", "mpeg4,mp3"},
                      ExtensionCase{"a.webm", "matroska,webm", "vp8,vorbis"},
                      ExtensionCase{"a.mpg", "mpeg", "mpeg2video,mp2"},
                      ExtensionCase{"a.ts", "mpegts", "h264,aac"},
                      ExtensionCase{"a.mp3", "mp3", "mp3"},
                      ExtensionCase{"a.flac", "flac", "flac"},
                      ExtensionCase{"a.wav", "wav", "pcm_s16le"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) {
      // The text after the first dot names the test: "a.MKV" gives "MKV". GoogleTest wants these
      // names unique within the suite, so a second row for the same extension in the same case
      // would clash.
      std::string name = info.param.name;
      return name.substr(name.find('.') + 1);
    });

// A chosen profile and an extension its container does not take, or a name
// that tells no container, are usage errors that create nothing.
TEST(ConverterExtensions, RefusesWhatTheContainerDoesNotTake) {
  // args holds the extra options, and is empty where the output name alone must settle the
  // container. message is a fragment looked for in standard error.
  struct Case {
    std::string args;
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"--profile mp4-h264-aac", "wrong.avi", "profile mp4-h264-aac writes .mp4 .m4v files, not .avi"},
      {"--profile dvd-pal", "wrong.mp4", "writes .mpg .mpeg .vob files, not .mp4"},
      {"--profile mp3", "wrong.wav", "writes .mp3 files, not .wav"},
      {"", "unknown.xyz", "no profile writes .xyz files"},
      {"", "no_extension", "has no extension"},
  };
  for (const Case& c : cases) {
    std::string output = ZeTestOutputPath(c.output);
    CliResult r = converter("convert " + ZeQuote(clip()) + " " + ZeQuote(output) + " " + c.args +
                            " --progress none");
    EXPECT_EQ(r.status, 2) << c.output << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(exists(output)) << c.output;
  }
  // Any extension the container takes, in any case.
  std::string vob = ZeTestOutputPath("right.VOB");
  CliResult r = converter("convert " + ZeQuote(clip()) + " " + ZeQuote(vob) + " --profile dvd-pal --progress none");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(formatOf(vob), "mpeg");
}

TEST(ConverterConventions, EveryCommandHasHelpAndTheVersionNamesFFmpeg) {
  struct Case {
    const char* command;
    std::vector<std::string> options;  // some of the options its help lists
  };
  const Case cases[] = {
      {"convert", {"--profile NAME", "--profile-blob", "--start", "--progress", "--size"}},
      {"batch", {"--output-dir", "--jobs", "--progress", "--quality"}},
      {"snapshot", {"--at"}},
      {"info", {"--json"}},
      {"formats", {"--json"}},
      {"profiles", {"--json"}},
      {"profile", {"save", "show"}},
      {"decode", {}},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--help", "-h"}) {
      CliResult r = converter(std::string(c.command) + " " + flag);
      EXPECT_EQ(r.status, 0) << c.command << " " << flag << "\n" << r.err;
      // rfind with position 0 can match only at the very start, so this asks whether the help
      // begins with the usage line of this command.
      EXPECT_EQ(r.out.rfind(std::string("usage: duvizeziru ") + c.command, 0), 0u) << r.out;
      for (const std::string& option : c.options) EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
  }
  CliResult overview = converter("--help");
  EXPECT_EQ(overview.status, 0);
  // A command added to the table above must therefore be named in the general help as well.
  for (const Case& c : cases) EXPECT_NE(overview.out.find(c.command), std::string::npos) << c.command;

  // The FFmpeg the program runs on, as the ffmpeg CLI of this machine reports
  // it ("libavcodec     59. 37.100 / 59. 37.100": built with / running).
  std::string ffmpeg = ZeRunCommand("ffmpeg -version | grep '^libavcodec' | tr -d ' '");
  // Needed before the next line: without a slash, npos + 1 wraps to 0 and the whole text would
  // pass for the version.
  ASSERT_NE(ffmpeg.find('/'), std::string::npos) << ffmpeg;
  // What follows the slash is the running library's version, here "59.37.100", cut at the end of
  // the line by the next statement.
  std::string running = ffmpeg.substr(ffmpeg.find('/') + 1);
  running = running.substr(0, running.find('\n'));
  CliResult version = converter("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("libduvizeziru 0."), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("libavcodec " + running), std::string::npos) << version.out << " vs " << running;
}

TEST(ConverterConventions, UsageErrorsExitTwoAndRunFailuresOne) {
  std::string blob = ZeTestOutputPath("conventions.profile");
  // The profile file has to be a real one, so that the case giving both --profile and
  // --profile-blob can fail only for naming two profiles.
  ASSERT_EQ(converter("profile save mp4-h264-aac " + ZeQuote(blob)).status, 0);
  // Shared by all the cases: none may create it, so its absence can be checked after every one.
  std::string out = ZeTestOutputPath("status.mp4");
  std::string in = ZeQuote(clip());
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Status 2 is for a command line that is wrong in itself; status 1 is for one that is well
  // formed but cannot be carried out, such as a missing input or a start at 50 s in a clip of one
  // second.
  const Case cases[] = {
      {"--no-such-global convert " + in + " " + ZeQuote(out), 2, "unknown option --no-such-global"},
      {"transmogrify " + in, 2, "unknown command 'transmogrify'"},
      {"convert " + in + " " + ZeQuote(out) + " --no-such-option", 2, "unknown option --no-such-option"},
      {"convert " + in + " " + ZeQuote(out) + " --profile no-such", 2, "unknown profile 'no-such'"},
      {"convert " + in + " " + ZeQuote(out) + " --profile mp4-h264-aac --profile-blob " + ZeQuote(blob), 2,
       "not both"},
      {"convert " + in + " " + ZeQuote(out) + " --progress loud", 2, "--progress is one of"},
      {"convert " + ZeQuote(ZeTestOutputPath("missing.mkv")) + " " + ZeQuote(out), 1,
       "cannot read '" + ZeTestOutputPath("missing.mkv") + "': no such file or directory"},
      {"convert " + in + " " + ZeQuote(out) + " --start 50", 1, "before the start time 50.00 s"},
  };
  for (const Case& c : cases) {
    CliResult r = converter(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(exists(out)) << c.args;
  }
}

// A damaged input is told in one sentence; the library's own text follows
// only with -v.
TEST(ConverterConventions, LibraryErrorsFollowThePlainSentenceWithVerbose) {
  std::string damaged = ZeTestOutputPath("damaged.mp4");
  {
    // The bytes follow a fixed pattern (0x00, 0xEF, 0xDE and so on), so each run sees the same
    // damage. The enclosing block closes the stream, which flushes it before the converter reads
    // the file.
    std::ofstream f(damaged, std::ios::binary);
    for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 7919) & 0xFF));
  }
  std::string sentence = "duvizeziru: cannot read '" + damaged + "': the file is damaged or not a media file\n";
  CliResult plain = converter("convert " + ZeQuote(damaged) + " " + ZeQuote(ZeTestOutputPath("d.mp4")));
  EXPECT_EQ(plain.status, 1);
  // Compared whole: without -v, standard error may hold this sentence and nothing else.
  EXPECT_EQ(plain.err, sentence);
  CliResult verbose = converter("-v convert " + ZeQuote(damaged) + " " + ZeQuote(ZeTestOutputPath("d.mp4")));
  EXPECT_EQ(verbose.status, 1);
  size_t at = verbose.err.find(sentence);
  ASSERT_NE(at, std::string::npos) << verbose.err;
  // The search starts behind the sentence, so library text printed ahead of it does not count.
  EXPECT_NE(verbose.err.find("library error: ", at + sentence.size()), std::string::npos) << verbose.err;
}

// Parses one JSON value per line and keeps their order. Every line has to be JSON; an empty one
// fails too, so this suits only a stream that carries nothing but events.
std::vector<json> jsonLines(const std::string& text) {
  std::vector<json> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    events.push_back(json::parse(line, nullptr, false));
    EXPECT_FALSE(events.back().is_discarded()) << "not JSON: " << line;
  }
  return events;
}

// JSON progress on standard output: start first, done last, progress between;
// also when the run fails before anything is converted.
TEST(ConverterConventions, JsonEventsStartFirstAndAlwaysEndWithDone) {
  struct Case {
    std::string input;
    std::string output;
    std::string extra;
    int status;
    std::string profile;  // in the start event; "" for null
    std::string error;    // in the done event
  };
  // The profile is known from the output's extension even when the input is absent or the start
  // lies too late, so the start event names it. Only .xyz leaves it null.
  const Case cases[] = {
      {clip(), ZeTestOutputPath("events.mkv"), "", 0, "mkv-h264-aac", ""},
      {ZeTestOutputPath("absent.mkv"), ZeTestOutputPath("events_absent.mp4"), "", 1, "mp4-h264-aac",
       "cannot read"},
      {clip(), ZeTestOutputPath("events_late.mp4"), "--start 50", 1, "mp4-h264-aac", "before the start time"},
      {clip(), ZeTestOutputPath("events.xyz"), "", 2, "", "no profile writes .xyz files"},
  };
  for (const Case& c : cases) {
    CliResult r = converter("convert " + ZeQuote(c.input) + " " + ZeQuote(c.output) + " " + c.extra +
                            " --progress json");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find('{'), std::string::npos) << "no JSON on standard error: " << r.err;
    std::vector<json> events = jsonLines(r.out);
    // One start and one done at the least; this also guards front() and back() below.
    ASSERT_GE(events.size(), 2u) << r.out;
    const json& start = events.front();
    EXPECT_EQ(start.value("event", ""), "start");
    EXPECT_EQ(start.value("input", ""), c.input);
    EXPECT_EQ(start.value("output", ""), c.output);
    EXPECT_EQ(start["profile"], c.profile.empty() ? json() : json(c.profile));
    const json& done = events.back();
    EXPECT_EQ(done.value("event", ""), "done");
    EXPECT_EQ(done.value("ok", !c.status), c.status == 0);
    // The default -1 is no expected status, so an event without the key fails here.
    EXPECT_EQ(done.value("exit_status", -1), c.status);
    if (c.status == 0) {
      EXPECT_FALSE(done.contains("error"));
      // One second at 25 frames per second.
      EXPECT_EQ(done.value("frames", 0), 25);
    } else {
      EXPECT_NE(done.value("error", "").find(c.error), std::string::npos) << done.dump();
    }
    // Leaves out the first and the last event. Writing i + 1 < size() rather than i < size() - 1
    // avoids unsigned wrap-around on an empty list.
    for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].value("event", ""), "progress");
  }
}

// An output written to standard output keeps it to itself: the events move
// to standard error, so the file stays readable.
TEST(ConverterConventions, JsonEventsLeaveAnOutputOnStandardOutputAlone) {
  // Neither name has an extension to pick a container from, so the command has to give --profile.
  for (const std::string output : {"-", "/dev/stdout"}) {
    CliResult r = converter("convert " + ZeQuote(clip()) + " " + output + " --profile mkv-h264-aac --progress json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\"event\""), std::string::npos) << "events inside the output " << output;
    std::string written = ZeTestOutputPath("events_stdout_" + std::to_string(::getpid()) + ".mkv");
    // The unnamed stream is destroyed at the end of the statement, so the file is complete when
    // ffprobe opens it on the next line.
    std::ofstream(written, std::ios::binary) << r.out;
    EXPECT_EQ(formatOf(written).find("matroska"), 0u) << output;
    std::vector<json> events;
    std::istringstream lines(r.err);
    // Only lines that open with a brace are taken as events, because standard error may carry
    // other messages; jsonLines() would fail on those.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '{') events.push_back(json::parse(line, nullptr, false));
    ASSERT_GE(events.size(), 2u) << r.err;
    EXPECT_EQ(events.front().value("event", ""), "start");
    EXPECT_EQ(events.back().value("event", ""), "done");
    EXPECT_TRUE(events.back().value("ok", false));
  }
}

// SIGTERM stops a run as Ctrl-C does: the output is finished and playable,
// and the exit status is 128 + 15.
TEST(ConverterConventions, TermFinishesAPlayableFileAndExits143) {
  std::string source = ZeTestOutputPath("term_source.mkv");
  int status = 0;
  // A minute of larger pictures gives the conversion enough work to be still under way when the
  // signal arrives.
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=60 "
               "-f lavfi -i sine=duration=60 -c:v mpeg2video -q:v 5 -c:a mp2 " + ZeQuote(source), &status);
  ASSERT_EQ(status, 0);
  std::string out = ZeTestOutputPath("terminated.mkv");
  // The converter runs in the background so that the shell can signal it by its process id, once
  // the output is being written. wait then returns its status and holds the shell until the file
  // is finished. The subshell ends with echo, so the converter's status is read from the "exit="
  // text and not from status.
  std::string output = ZeRunCommand("( " + ZeConverterProgram() + " convert " + ZeQuote(source) + " " + ZeQuote(out) +
                                        " --progress json & pid=$!; " + ZeWaitUntilWriting(out) + "kill -TERM $pid; "
                                        "wait $pid; echo \"exit=$?\" ) 2>/dev/null",
                                    &status);
  EXPECT_NE(output.find("exit=143"), std::string::npos) << output;
  EXPECT_NE(output.find("\"exit_status\":143"), std::string::npos) << output;
  json facts = probe(out);
  // probe() gives an empty object for a file it cannot read; stopping here protects the look-up of
  // "format" below.
  ASSERT_TRUE(facts.contains("streams")) << output;
  EXPECT_EQ(probeCodecs(out), "h264,aac");
  // ffprobe writes the duration as a string, hence stod. A missing one becomes 0 and fails the
  // next check.
  double seconds = std::stod(facts["format"].value("duration", "0"));
  EXPECT_GT(seconds, 0.0);
  EXPECT_LT(seconds, 60.0) << "stopped before the end";
}

// snapshot writes the image type its extension names and refuses others
// before it reads anything.
TEST(ConverterConventions, SnapshotFormatFollowsTheExtension) {
  struct Case {
    const char* name;
    const char* codec;  // "" for a refusal
  };
  // ffprobe calls the codec of a JPEG picture mjpeg. The refused names include one without an
  // extension.
  const Case cases[] = {{"shot.png", "png"}, {"shot.JPG", "mjpeg"}, {"shot.jpeg", "mjpeg"},
                        {"shot.bmp", ""},    {"shot.gif", ""},      {"shot", ""}};
  for (const Case& c : cases) {
    std::string out = ZeTestOutputPath(c.name);
    CliResult r = converter("snapshot " + ZeQuote(clip()) + " " + ZeQuote(out) + " --at 0.5");
    // An empty codec string marks a refusal: its first character is the terminating zero.
    if (*c.codec) {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
      EXPECT_EQ(probeCodecs(out), c.codec) << c.name;
    } else {
      EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
      EXPECT_NE(r.err.find("snapshot writes .png, .jpg or .jpeg files"), std::string::npos) << r.err;
      EXPECT_FALSE(exists(out)) << c.name;
      // The input is missing as well, and the refusal must still be about the extension: status 2
      // shows that the name was judged first.
      CliResult unread = converter("snapshot " + ZeQuote(ZeTestOutputPath("absent.mkv")) + " " + ZeQuote(out));
      EXPECT_EQ(unread.status, 2) << "refused before the input is read: " << unread.err;
    }
  }
}

TEST(ConverterConventions, FormatsJsonListsWhatTheTextLists) {
  CliResult text = converter("formats");
  CliResult listing = converter("formats --json");
  ASSERT_EQ(listing.status, 0) << listing.err;
  json j = json::parse(listing.out, nullptr, false);
  // contains() is false for a discarded value too, so this also covers output that is not JSON.
  ASSERT_TRUE(j.contains("input_types")) << listing.out;
  std::vector<std::string> fromJson;
  bool mp4Video = false, mp3Audio = false;
  for (const json& t : j["input_types"]) {
    std::string kind = t.value("kind", "");
    EXPECT_TRUE(kind == "video" || kind == "audio") << t.dump();
    EXPECT_FALSE(t.value("name", "").empty()) << t.dump();
    for (const json& e : t["extensions"]) {
      fromJson.push_back(e.get<std::string>());
      mp4Video |= kind == "video" && e == ".mp4";
      mp3Audio |= kind == "audio" && e == ".mp3";
    }
  }
  EXPECT_TRUE(mp4Video);
  EXPECT_TRUE(mp3Audio);
  std::vector<std::string> fromText;
  // Splits the text at white space and keeps the words that begin with a dot. An extension with a
  // comma attached would not match its JSON twin.
  std::istringstream words(text.out);
  std::string word;
  while (words >> word)
    if (word.size() > 1 && word[0] == '.') fromText.push_back(word);
  // Vectors compare element by element, so both listings need the same extensions in the same
  // order, repeats included.
  EXPECT_EQ(fromJson, fromText);
}

// batch --progress json: the batch's own start and done events around every
// file's events, each of those with its input as "file".
TEST(ConverterConventions, BatchJsonReportsEachFileAndTheWhole) {
  std::string dir = ZeTestOutputPath("batch_json");
  mkdir(dir.c_str(), 0755);
  std::string good = dir + "/good.mkv", damaged = dir + "/damaged.mkv";
  remove(good.c_str());
  ASSERT_EQ(link(clip().c_str(), good.c_str()), 0);
  {
    // Fixed junk, as in the damaged-input test above, closed by the end of the block before the
    // batch starts.
    std::ofstream f(damaged, std::ios::binary);
    for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 31) & 0xFF));
  }
  std::string outDir = dir + "/out";
  // The output folder does not exist when the batch starts, so nothing from an earlier run can
  // stand in for its result.
  ZeRunCommand("rm -rf " + ZeQuote(outDir));
  CliResult r = converter("batch --profile mp4-h264-aac --output-dir " + ZeQuote(outDir) + " --progress json " +
                          ZeQuote(good) + " " + ZeQuote(damaged));
  // One failed file is enough for status 1, although the other is converted.
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<json> events = jsonLines(r.out);
  // A start and a done for the batch, and the same pair for each of the two files: 2 + 2 * 2 = 6.
  ASSERT_GE(events.size(), 6u) << r.out;
  EXPECT_EQ(events.front().value("event", ""), "start");
  // The missing "file" key is what tells the batch's own events from those of its files.
  EXPECT_FALSE(events.front().contains("file"));
  EXPECT_EQ(events.front().value("files", 0), 2);
  const json& whole = events.back();
  EXPECT_EQ(whole.value("event", ""), "done");
  EXPECT_FALSE(whole.contains("file"));
  EXPECT_EQ(whole.value("exit_status", -1), 1);
  EXPECT_EQ(whole.value("converted", -1), 1);
  EXPECT_EQ(whole.value("failed", -1), 1);
  for (const std::string& file : {good, damaged}) {
    std::vector<std::string> kinds;
    json done;
    for (const json& e : events) {
      // Skips the other file's events and the batch's own, which have no "file" and so give "".
      // The order is checked within one file only; how the two files' events mix is left open.
      if (e.value("file", "") != file) continue;
      kinds.push_back(e.value("event", ""));
      if (kinds.back() == "done") done = e;
    }
    ASSERT_GE(kinds.size(), 2u) << file << "\n" << r.out;
    EXPECT_EQ(kinds.front(), "start") << file;
    EXPECT_EQ(kinds.back(), "done") << file;
    bool ok = file == good;
    // The default is the opposite of what is expected, so a done event without "ok" fails for
    // either file.
    EXPECT_EQ(done.value("ok", !ok), ok) << done.dump();
    if (ok) {
      // The path comes from the event itself, so this also proves that the reported output is
      // where the converted file lies.
      EXPECT_EQ(probeCodecs(done.value("output", "")), "h264,aac");
    }
    else EXPECT_NE(done.value("error", "").find("damaged or not a media file"), std::string::npos) << done.dump();
  }
  EXPECT_NE(r.err.find("1 converted, 1 failed"), std::string::npos) << "the summary goes to standard error";
}

}  // namespace
