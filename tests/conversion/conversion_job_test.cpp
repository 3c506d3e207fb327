// The conversion job as a host uses it: what it writes and reports, how a
// cancel ends, and the rules that keep the files a user owns.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <duvizeziru/conversion/conversion.h>

#include "conversion/job_support.h"

namespace {

// Lists the names in dir that begin with a dot. Names of one or two characters are passed over,
// which drops the "." and ".." entries that readdir reports. A folder that cannot be opened gives
// an empty list. The tests call it after a run to check that no hidden file stays beside the
// output.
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

// Runs one job from start to end. The callback is attached only when one is given, so a test
// without one exercises the job with no progress reporting at all. A test that must act on the job
// between setup and run(), as StopBeforeRunKeepsTheOldOutput does, builds CZeConversion itself.
ZeConversionOutcome convert(const std::string& in, const std::string& out, const ZeConversionSettings& settings,
                            CZeConversion::ProgressCallback progress = nullptr) {
  CZeConversion job(in, out);
  job.setSettings(settings);
  if (progress) job.setProgressCallback(std::move(progress));
  return job.run();
}

}  // namespace

// The numbers follow from the clip: 4 seconds at 25 pictures a second make 100 pictures, and 4 *
// 48000 make 192000 audio samples. The sample count may differ by 2048, about 43 ms. No profile is
// named, so the .mp4 extension of the output decides it.
TEST(ConversionJob, WritesTheWholeClipAndTellsWhatItWrote) {
  std::string out = ZeJobFolder("ok") + "/out.mp4";
  std::vector<ZeConversionProgress> seen;
  ZeConversionOutcome r = convert(ZeJobClip(4), out, ZeConversionSettings(), [&seen](const ZeConversionProgress& p) {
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
  nlohmann::json facts = ZeProbe(out);
  // Counted by ffprobe from the finished file, so this does not rest on the job's own figure in
  // r.pictures.
  EXPECT_EQ(ZeJobVideoFrames(out), 100);
  EXPECT_NEAR(std::stod(facts["format"].value("duration", "0")), 4.0, 0.1);
  // Progress rises to the whole length and ends with one last report.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen.back().last);
  EXPECT_NEAR(seen.back().fraction, 1.0, 1e-9);
  EXPECT_NEAR(seen.back().secondsTotal, 4.0, 0.05);
  // Equal neighbours are allowed: two reports may carry the same time, but a later one may not go
  // back.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].secondsDone, seen[i - 1].secondsDone);
  // The part of out before its last slash is the job's folder.
  EXPECT_TRUE(hiddenFiles(out.substr(0, out.rfind('/'))).empty());
}

// Returning false from the progress callback ends the job with a file that
// plays up to where it stopped.
TEST(ConversionJob, CancelFromProgressFinishesAPlayableFile) {
  std::string dir = ZeJobFolder("cancel");
  std::string out = dir + "/out.mkv";
  ZeConversionSettings settings;
  settings.profileName = "mkv-h264-aac";
  // The callback asks to go on while fewer than 30 pictures are reported. The first report of 30
  // or more returns false, so the count ends at 30 or above, and below 100 because the clip was
  // not finished.
  ZeConversionOutcome r = convert(ZeJobClip(4), out, settings,
                                  [](const ZeConversionProgress& p) { return p.pictures < 30; });
  ASSERT_EQ(r.status, ZeConversionStatus::Cancelled) << r.message;
  EXPECT_EQ(r.writtenPath, out);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // reported length open.
  EXPECT_EQ(r.message.rfind("interrupted: " + out + " holds the first ", 0), 0u) << r.message;
  EXPECT_GE(r.pictures, 30);
  EXPECT_LT(r.pictures, 100);
  // The outcome must count exactly the pictures in the file, including any written after the
  // callback said stop.
  EXPECT_EQ(ZeJobVideoFrames(out), r.pictures) << "not playable to where it stopped";
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// A stop asked for before the job runs writes nothing and keeps the old file.
TEST(ConversionJob, StopBeforeRunKeepsTheOldOutput) {
  std::string dir = ZeJobFolder("stop_first");
  std::string out = dir + "/out.mp4";
  ZeJobWriteFile(out, "old");
  ZeConversionSettings settings;
  // Overwriting is allowed here, so it is the stop and not the policy that must keep the old file.
  settings.overwrite = ZeOverwritePolicy::Overwrite;
  CZeConversion job(ZeJobClip(4), out);
  job.setSettings(settings);
  job.requestStop();
  EXPECT_TRUE(job.stopRequested());
  ZeConversionOutcome r = job.run();
  EXPECT_EQ(r.status, ZeConversionStatus::Cancelled);
  EXPECT_EQ(r.message, "interrupted before anything was written; " + out + " not written");
  EXPECT_EQ(r.writtenPath, "");
  EXPECT_EQ(ZeReadFile(out), "old");
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// Each row fills a fresh folder with the taken names, converts to out.mp4 and checks the outcome,
// the path written and the files that were there before. With out.mp4 and "out (1).mp4" both
// taken, Rename has to go on to "out (2).mp4"; with nothing taken it keeps the requested name.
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
    std::string dir = ZeJobFolder(std::string("policy_") + c.name);
    // Each file holds its own name as text, so a changed or swapped file shows up in the
    // comparison below.
    for (const std::string& name : c.taken) ZeJobWriteFile(dir + "/" + name, "old " + name);
    ZeConversionSettings settings;
    settings.overwrite = c.policy;
    ZeConversionOutcome r = convert(ZeJobClip(4), dir + "/out.mp4", settings);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.message;
    EXPECT_EQ(r.writtenPath, c.written.empty() ? "" : dir + "/" + c.written) << c.name;
    if (c.status == ZeConversionStatus::Failed) {
      EXPECT_EQ(r.message, "'" + dir + "/out.mp4' already exists; not overwritten");
    }
    for (const std::string& name : c.taken) {
      // Only the overwrite row gets here with a taken name equal to the written one; that file is
      // meant to change. In the rename rows every earlier file must still hold its old text.
      if (name == c.written) continue;
      EXPECT_EQ(ZeReadFile(dir + "/" + name), "old " + name) << c.name << ": " << name << " was touched";
    }
    if (!c.written.empty()) {
      // A full count of 100 shows that the path now holds the converted clip and not the short
      // text put there before.
      EXPECT_EQ(ZeJobVideoFrames((dir + "/" + c.written)), 100) << c.name;
    }
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.name;
  }
}

// The input is never the output, by any name, whatever the policy.
TEST(ConversionJob, OutputThatIsTheInputIsRefused) {
  std::string dir = ZeJobFolder("same");
  std::string input = dir + "/in.mp4";
  // One file gets three names: the copy itself, a symbolic link and a hard link. Comparing path
  // strings would recognise only the first, so the job has to find out whether two paths lead to
  // the same file.
  ZeRunCommand("cp " + ZeQuote(ZeJobClip(4)) + " " + ZeQuote(input) + " && cd " + ZeQuote(dir) +
               " && ln -s in.mp4 link.mp4 && ln in.mp4 hard.mp4");
  std::string original = ZeReadFile(input);
  for (const std::string output : {"in.mp4", "link.mp4", "hard.mp4"}) {
    // Rename is tried as well because it could otherwise sidestep the clash by choosing a free
    // name; the request must still fail.
    for (ZeOverwritePolicy policy : {ZeOverwritePolicy::Overwrite, ZeOverwritePolicy::Rename}) {
      ZeConversionSettings settings;
      settings.overwrite = policy;
      ZeConversionOutcome r = convert(input, dir + "/" + output, settings);
      EXPECT_EQ(r.status, ZeConversionStatus::Failed) << output;
      EXPECT_NE(r.message.find("is the input"), std::string::npos) << r.message;
      EXPECT_EQ(r.writtenPath, "");
    }
  }
  // Compared after all six runs, so damage done by any of them is seen.
  EXPECT_EQ(ZeReadFile(input), original);
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// What the host asked for that cannot be had is refused before any file is
// opened.
TEST(ConversionJob, RequestsThatCannotBeMetAreRefused) {
  // Each row pairs one impossible request with the start of the message it must give. The settings
  // objects are filled in first, one changed field each, and an untouched one serves the row whose
  // extension has no default profile.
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
  ZeConversionSettings hugeStart;
  // A finite number far above the limit of 1000000000 seconds; the infinite duration below covers
  // the value that is not finite.
  hugeStart.startSeconds = 1e300;
  ZeConversionSettings endlessCut;
  endlessCut.durationSeconds = INFINITY;
  const Case cases[] = {
      {"unknown", unknown, "out.mp4", "unknown profile 'no-such-profile'; profiles: mp4-h264-aac, "},
      {"extension", wrongExtension, "out.mp4", "profile mkv-h264-aac writes .mkv"},
      {"no default", ZeConversionSettings(), "out.nothing", "no profile writes .nothing files"},
      {"stream", stream, "out.mp4", "--audio-stream 5: the input has 1 audio streams"},
      {"huge start", hugeStart, "out.mp4", "--start must be a number of seconds up to 1000000000"},
      {"endless cut", endlessCut, "out.mp4", "--duration must be a number of seconds up to"},
  };
  for (const Case& c : cases) {
    // The same folder name serves every row, because ZeJobFolder empties it each time.
    std::string dir = ZeJobFolder("refused");
    ZeConversionOutcome r = convert(ZeJobClip(4), dir + "/" + c.output, c.settings);
    EXPECT_EQ(r.status, ZeConversionStatus::Refused) << c.name << ": " << r.message;
    // Only as much of the message as the row gives is compared, so the list of profiles can grow
    // without breaking the first row.
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_FALSE(access((dir + "/" + c.output).c_str(), F_OK) == 0) << c.name;
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.name;
  }
}
