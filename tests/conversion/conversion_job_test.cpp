// The conversion job as a host uses it: what it writes and reports, how a
// cancel ends, and the rules that keep the files a user owns.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include <duvizeziru/conversion/conversion.h>

#include "support/test_paths.h"

using nlohmann::json;

namespace {

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A folder of its own for each test, empty.
std::string freshFolder(const std::string& name) {
  std::string dir = ZeTestOutputPath("job_" + name);
  ZeRunCommand("rm -rf " + quote(dir) + " && mkdir -p " + quote(dir));
  return dir;
}

// 4 s of 25 fps pictures with a tone, made once.
const std::string& clip() {
  static const std::string path = [] {
    std::string p = ZeTestOutputPath("job_clip.mkv");
    int status = 0;
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=4 "
                 "-f lavfi -i sine=duration=4:sample_rate=48000 -c:v mpeg4 -c:a mp2 " + quote(p),
                 &status);
    EXPECT_EQ(status, 0);
    return p;
  }();
  return path;
}

json probe(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -count_frames -show_streams -show_format -of json " +
                                     quote(path) + " 2>/dev/null",
                                 &status);
  if (status != 0) return json();
  return json::parse(out, nullptr, false);
}

long long videoFramesOf(const json& facts) {
  for (const json& s : facts["streams"])
    if (s.value("codec_type", "") == "video") return std::stoll(s.value("nb_read_frames", "0"));
  return -1;
}

std::vector<std::string> hiddenFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name.size() > 2 && name[0] == '.' && name != "..") names.push_back(name);
  }
  if (d) closedir(d);
  return names;
}

ZeConversionOutcome convert(const std::string& in, const std::string& out, const ZeConversionSettings& settings,
                            CZeConversion::ProgressCallback progress = nullptr) {
  CZeConversion job(in, out);
  job.setSettings(settings);
  if (progress) job.setProgressCallback(std::move(progress));
  return job.run();
}

}  // namespace

TEST(ConversionJob, WritesTheWholeClipAndTellsWhatItWrote) {
  std::string out = freshFolder("ok") + "/out.mp4";
  std::vector<ZeConversionProgress> seen;
  ZeConversionOutcome r = convert(clip(), out, ZeConversionSettings(), [&seen](const ZeConversionProgress& p) {
    seen.push_back(p);
    return true;
  });
  ASSERT_EQ(r.status, ZeConversionStatus::Ok) << r.message;
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.profileName, "mp4-h264-aac");
  EXPECT_EQ(r.writtenPath, out);
  EXPECT_EQ(r.pictures, 100);
  EXPECT_NEAR(r.seconds, 4.0, 0.001);
  EXPECT_NEAR(r.audioSamples, 4 * 48000, 2048);
  json facts = probe(out);
  EXPECT_EQ(videoFramesOf(facts), 100);
  EXPECT_NEAR(std::stod(facts["format"].value("duration", "0")), 4.0, 0.1);
  // Progress rises to the whole length and ends with one last report.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen.back().last);
  EXPECT_NEAR(seen.back().fraction, 1.0, 1e-9);
  EXPECT_NEAR(seen.back().secondsTotal, 4.0, 0.05);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].secondsDone, seen[i - 1].secondsDone);
  EXPECT_TRUE(hiddenFiles(out.substr(0, out.rfind('/'))).empty());
}

// Returning false from the progress callback ends the job with a file that
// plays up to where it stopped.
TEST(ConversionJob, CancelFromProgressFinishesAPlayableFile) {
  std::string dir = freshFolder("cancel");
  std::string out = dir + "/out.mkv";
  ZeConversionSettings settings;
  settings.profileName = "mkv-h264-aac";
  ZeConversionOutcome r = convert(clip(), out, settings,
                                  [](const ZeConversionProgress& p) { return p.pictures < 30; });
  ASSERT_EQ(r.status, ZeConversionStatus::Cancelled) << r.message;
  EXPECT_EQ(r.writtenPath, out);
  EXPECT_EQ(r.message.rfind("interrupted: " + out + " holds the first ", 0), 0u) << r.message;
  EXPECT_GE(r.pictures, 30);
  EXPECT_LT(r.pictures, 100);
  json facts = probe(out);
  ASSERT_TRUE(facts.contains("streams")) << "not playable";
  EXPECT_EQ(videoFramesOf(facts), r.pictures);
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// A stop asked for before the job runs writes nothing and keeps the old file.
TEST(ConversionJob, StopBeforeRunKeepsTheOldOutput) {
  std::string dir = freshFolder("stop_first");
  std::string out = dir + "/out.mp4";
  writeFile(out, "old");
  ZeConversionSettings settings;
  settings.overwrite = ZeOverwritePolicy::Overwrite;
  CZeConversion job(clip(), out);
  job.setSettings(settings);
  job.requestStop();
  EXPECT_TRUE(job.stopRequested());
  ZeConversionOutcome r = job.run();
  EXPECT_EQ(r.status, ZeConversionStatus::Cancelled);
  EXPECT_EQ(r.message, "interrupted before anything was written; " + out + " not written");
  EXPECT_EQ(r.writtenPath, "");
  EXPECT_EQ(readFile(out), "old");
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

TEST(ConversionJob, OverwritePolicyDecidesAboutAnExistingOutput) {
  struct Case {
    const char* name;
    ZeOverwritePolicy policy;
    std::vector<std::string> taken;  // names in the folder before the run
    ZeConversionStatus status;
    std::string written;  // "" when nothing is written
  } cases[] = {
      {"refuse", ZeOverwritePolicy::Refuse, {"out.mp4"}, ZeConversionStatus::Failed, ""},
      {"overwrite", ZeOverwritePolicy::Overwrite, {"out.mp4"}, ZeConversionStatus::Ok, "out.mp4"},
      {"rename", ZeOverwritePolicy::Rename, {"out.mp4"}, ZeConversionStatus::Ok, "out (1).mp4"},
      {"rename_again", ZeOverwritePolicy::Rename, {"out.mp4", "out (1).mp4"}, ZeConversionStatus::Ok, "out (2).mp4"},
      {"rename_free", ZeOverwritePolicy::Rename, {}, ZeConversionStatus::Ok, "out.mp4"},
  };
  for (const Case& c : cases) {
    std::string dir = freshFolder(std::string("policy_") + c.name);
    for (const std::string& name : c.taken) writeFile(dir + "/" + name, "old " + name);
    ZeConversionSettings settings;
    settings.overwrite = c.policy;
    ZeConversionOutcome r = convert(clip(), dir + "/out.mp4", settings);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.message;
    EXPECT_EQ(r.writtenPath, c.written.empty() ? "" : dir + "/" + c.written) << c.name;
    if (c.status == ZeConversionStatus::Failed) {
      EXPECT_EQ(r.message, "'" + dir + "/out.mp4' already exists; not overwritten");
    }
    for (const std::string& name : c.taken) {
      if (name == c.written) continue;
      EXPECT_EQ(readFile(dir + "/" + name), "old " + name) << c.name << ": " << name << " was touched";
    }
    if (!c.written.empty()) {
      EXPECT_EQ(videoFramesOf(probe(dir + "/" + c.written)), 100) << c.name;
    }
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.name;
  }
}

// The input is never the output, by any name, whatever the policy.
TEST(ConversionJob, OutputThatIsTheInputIsRefused) {
  std::string dir = freshFolder("same");
  std::string input = dir + "/in.mp4";
  ZeRunCommand("cp " + quote(clip()) + " " + quote(input) + " && cd " + quote(dir) +
               " && ln -s in.mp4 link.mp4 && ln in.mp4 hard.mp4");
  std::string original = readFile(input);
  for (const std::string output : {"in.mp4", "link.mp4", "hard.mp4"}) {
    for (ZeOverwritePolicy policy : {ZeOverwritePolicy::Overwrite, ZeOverwritePolicy::Rename}) {
      ZeConversionSettings settings;
      settings.overwrite = policy;
      ZeConversionOutcome r = convert(input, dir + "/" + output, settings);
      EXPECT_EQ(r.status, ZeConversionStatus::Failed) << output;
      EXPECT_NE(r.message.find("is the input"), std::string::npos) << r.message;
      EXPECT_EQ(r.writtenPath, "");
    }
  }
  EXPECT_EQ(readFile(input), original);
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// What the host asked for that cannot be had is refused before any file is
// opened.
TEST(ConversionJob, RequestsThatCannotBeMetAreRefused) {
  struct Case {
    const char* name;
    ZeConversionSettings settings;
    std::string output;
    std::string message;
  };
  ZeConversionSettings unknown;
  unknown.profileName = "no-such-profile";
  ZeConversionSettings wrongExtension;
  wrongExtension.profileName = "mkv-h264-aac";
  ZeConversionSettings stream;
  stream.audioStream = 5;
  const Case cases[] = {
      {"unknown", unknown, "out.mp4", "unknown profile 'no-such-profile'; profiles: mp4-h264-aac, "},
      {"extension", wrongExtension, "out.mp4", "profile mkv-h264-aac writes .mkv"},
      {"no default", ZeConversionSettings(), "out.nothing", "no profile writes .nothing files"},
      {"stream", stream, "out.mp4", "--audio-stream 5: the input has 1 audio streams"},
  };
  for (const Case& c : cases) {
    std::string dir = freshFolder("refused");
    ZeConversionOutcome r = convert(clip(), dir + "/" + c.output, c.settings);
    EXPECT_EQ(r.status, ZeConversionStatus::Refused) << c.name << ": " << r.message;
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_FALSE(access((dir + "/" + c.output).c_str(), F_OK) == 0) << c.name;
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.name;
  }
}
