// The converter never loses a file: it does not write over its input, keeps
// an existing output unless told otherwise, and puts a file in place only
// once it is complete. The real program on real files; outputs read back by
// ffprobe.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

// Runs the converter in folder; standard input is not a terminal.
ZeCliRun cli(const std::string& folder, const std::string& args) {
  ZeCliRun r;
  r.output = ZeRunCommand(
      "cd " + ZeQuote(folder) + " && " + ZeConverterProgram() + " " + args + " 2>&1 </dev/null",
      &r.status);
  return r;
}

// A fresh, empty folder for one test.
std::string freshFolder() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("safety_") + info->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  std::string dir = ZeTestOutputPath(name);
  ZeRunCommand("rm -rf " + ZeQuote(dir) + " && mkdir -p " + ZeQuote(dir));
  return dir;
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> hiddenFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 2 && n[0] == '.' && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

// The container ffprobe reads in path, "" when it reads none.
std::string probedFormat(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 " +
                                     ZeQuote(path) + " 2>/dev/null",
                                 &status);
  if (status != 0) return "";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string source() { return ZeTestDataPath("converter_rate_25.mp4"); }

// Opens and converts, then fails: the chosen first audio track holds no
// sound at all.
std::string failingSource(const std::string& dir) {
  std::string path = dir + "/no_sound.mkv";
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
               "-f lavfi -i sine=duration=2 -map 0:v -map 1:a -map 1:a -c:v mpeg4 -c:a mp2 -frames:a:0 0 " +
                   ZeQuote(path),
               &status);
  EXPECT_EQ(status, 0);
  return path;
}

const char kFailingChoice[] = " --audio-stream 0";

// A 20 s source: long enough to stop the converter in the middle.
std::string longSource(const std::string& dir) {
  std::string path = dir + "/long.ts";
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=20 "
               "-f lavfi -i sine=duration=20 -c:v mpeg2video -q:v 5 -c:a mp2 -f mpegts " + ZeQuote(path),
               &status);
  EXPECT_EQ(status, 0);
  return path;
}

bool isCharDevice(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

bool isFifo(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs a shell command as an unprivileged user when we are root, so that a
// fault cannot harm the system's own files.
std::string unprivileged(const std::string& command) {
  if (getuid() != 0) return command;
  return "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " + ZeQuote(command);
}

// Whether the unprivileged user can run the converter on paths (readable)
// and write into folder (none when empty): a build tree under a private
// folder (a clone in a mktemp -d, say) is out of its reach.
bool unprivilegedReaches(const std::vector<std::string>& paths, const std::string& folder) {
  std::string check = "test -x " + ZeQuote(ZeConverterProgram());
  if (!folder.empty()) check += " && test -w " + ZeQuote(folder);
  for (const std::string& path : paths) check += " && test -r " + ZeQuote(path);
  int status = 0;
  ZeRunCommand(unprivileged(check), &status);
  return status == 0;
}

TEST(ConverterSafety, OutputThatIsTheInputIsRefused) {
  std::string dir = freshFolder();
  std::string original = ZeReadFile(source());
  ZeRunCommand("cp " + ZeQuote(source()) + " " + ZeQuote(dir + "/a.mp4"));
  ZeRunCommand("cd " + ZeQuote(dir) + " && ln -s a.mp4 link.mp4 && ln a.mp4 hard.mp4 && mkdir sub");
  struct Case {
    const char* output;
  };
  const Case cases[] = {{"a.mp4"}, {"link.mp4"}, {"hard.mp4"}, {"./a.mp4"}, {"sub/../a.mp4"},
                        {"../safety_OutputThatIsTheInputIsRefused/a.mp4"}};
  for (const Case& c : cases) {
    for (const char* flag : {"", " -y"}) {
      ZeCliRun r = cli(dir, std::string("convert a.mp4 ") + c.output + flag + " --progress none");
      EXPECT_EQ(r.status, 1) << c.output << flag << "\n" << r.output;
      EXPECT_NE(r.output.find(std::string("the output ") + c.output + " is the input a.mp4"), std::string::npos)
          << r.output;
      EXPECT_EQ(ZeReadFile(dir + "/a.mp4"), original) << c.output << flag;
    }
  }
  // Snapshots take the same care.
  ZeCliRun snap = cli(dir, "snapshot a.mp4 hard.mp4 -y");
  EXPECT_EQ(snap.status, 1) << snap.output;
  EXPECT_EQ(ZeReadFile(dir + "/a.mp4"), original);
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// A run that fails, before or after it starts writing, leaves what was at
// the output exactly as it was.
TEST(ConverterSafety, FailedRunLeavesTheOldOutputUntouched) {
  std::string dir = freshFolder();
  writeText(dir + "/keep.mp4", "my own file\n");
  std::string failing = failingSource(dir);
  const std::string cases[] = {
      "convert " + ZeQuote(failing) + " keep.mp4 -y" + kFailingChoice,
      "convert " + ZeQuote(ZeTestDataPath("converter_audio_only.mp3")) + " keep.mp4 -y",
      "convert /nonexistent.mp4 keep.mp4 -y",
  };
  for (const std::string& args : cases) {
    ZeCliRun r = cli(dir, args + " --progress none");
    EXPECT_EQ(r.status, 1) << args << "\n" << r.output;
    EXPECT_EQ(ZeReadFile(dir + "/keep.mp4"), "my own file\n") << args;
    EXPECT_TRUE(hiddenFiles(dir).empty()) << args;
  }
}

TEST(ConverterSafety, ExistingOutputIsReplacedOnlyWhenAllowed) {
  std::string dir = freshFolder();
  struct Case {
    std::string args;
    int status;
    const char* message;
    bool replaced;
    std::string output = "out.mp4";
  };
  std::string in = ZeQuote(source());
  std::string convert = "convert " + in + " out.mp4 --progress none";
  const Case cases[] = {
      {convert, 1, "'out.mp4' already exists; give -y (--overwrite) to replace it", false},
      {convert + " -n", 1, "'out.mp4' already exists; not overwritten", false},
      {convert + " --no-overwrite", 1, "not overwritten", false},
      {"-n " + convert, 1, "not overwritten", false},
      {convert + " -y -n", 2, "cannot go together", false},
      // A bad command line is told first, before any question.
      {convert + " --profile mkv-h264-aac", 2, ".mkv", false},
      {convert + " -y", 0, "wrote out.mp4", true},
      {"convert -y " + in + " out.mp4 --progress none", 0, "wrote out.mp4", true},
      {"-y " + convert, 0, "wrote out.mp4", true},
      {convert + " --overwrite", 0, "wrote out.mp4", true},
      {"snapshot " + in + " out.png", 1, "give -y (--overwrite)", false, "out.png"},
      {"snapshot " + in + " out.png -y --at 1", 0, "wrote out.png", true, "out.png"},
      // A snapshot writes only the image types its extension names.
      {"snapshot " + in + " out.mp4 -y --at 1", 2, "snapshot writes .png, .jpg or .jpeg files", false},
  };
  for (const Case& c : cases) {
    std::string output = dir + "/" + c.output;
    writeText(output, "old");
    chmod(output.c_str(), 0640);
    ZeCliRun r = cli(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(ZeReadFile(output) != "old", c.replaced) << c.args;
    if (c.replaced) {
      EXPECT_NE(probedFormat(output), "") << c.args;
      struct stat st;
      ASSERT_EQ(stat(output.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
    }
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.args;
  }
}

// On a terminal the converter asks; the answer decides.
TEST(ConverterSafety, TerminalIsAskedBeforeOverwriting) {
  if (system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  std::string dir = freshFolder();
  for (const char* answer : {"n", "y"}) {
    writeText(dir + "/q.mp4", "old");
    int status = 0;
    std::string out = ZeRunCommand("cd " + ZeQuote(dir) + " && (sleep 1; printf '" + answer +
                                       "\\n') | script -qec \"" + ZeConverterProgram() + " convert " + source() +
                                       " q.mp4 --progress none\" /dev/null 2>&1",
                                   &status);
    bool yes = answer[0] == 'y';
    EXPECT_NE(out.find("Overwrite 'q.mp4'? [y/N]"), std::string::npos) << out;
    EXPECT_EQ(status, yes ? 0 : 1) << out;
    EXPECT_EQ(ZeReadFile(dir + "/q.mp4") == "old", !yes) << out;
  }
}

TEST(ConverterSafety, FolderOrLinkToNothingIsRefused) {
  std::string dir = freshFolder();
  ZeRunCommand("cd " + ZeQuote(dir) + " && mkdir empty && ln -s missing/file.mp4 dangling.mp4");
  for (const char* output : {"empty", "dangling.mp4"}) {
    ZeCliRun r = cli(dir, "convert " + ZeQuote(source()) + " " + output + " -y --profile mp4-h264-aac --progress none");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string("the output ") + output + " is a"), std::string::npos) << r.output;
  }
  struct stat st;
  EXPECT_TRUE(stat((dir + "/empty").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(lstat((dir + "/dangling.mp4").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_NE(stat((dir + "/missing").c_str(), &st), 0);
}

// Devices, FIFOs and standard output are written as they are: never
// replaced, never removed, also when the run fails.
TEST(ConverterSafety, DevicesFifosAndStandardOutputAreWrittenDirectly) {
  std::string dir = freshFolder();
  std::string in = ZeQuote(source());
  int status = 0;
  ZeRunCommand("cd " + ZeQuote(dir) + " && " + ZeConverterProgram() + " convert " + in +
                   " - --profile ts-h264-aac --progress none > piped.ts 2>/dev/null",
               &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(probedFormat(dir + "/piped.ts"), "mpegts");

  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  std::string through = "cd " + ZeQuote(dir) + " && (cat fifo > fromfifo.ts &) && " + ZeConverterProgram() +
                        " convert " + in + " fifo --profile ts-h264-aac --progress none";
  ZeRunCommand(through + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  ZeRunCommand("sleep 0.3");
  EXPECT_EQ(probedFormat(dir + "/fromfifo.ts"), "mpegts");
  std::string failing = "cd " + ZeQuote(dir) + " && (cat fifo > /dev/null &) && " + ZeConverterProgram() + " convert " +
                        ZeQuote(failingSource(dir)) + " fifo --profile ts-h264-aac --progress none" + kFailingChoice;
  std::string failed = ZeRunCommand(failing + " 2>&1", &status);
  EXPECT_EQ(status, 1) << failed;
  EXPECT_TRUE(isFifo(dir + "/fifo")) << "the FIFO is still there";

  // A full device: the write fails, the node stays.
  if (!unprivilegedReaches({source()}, ""))
    GTEST_SKIP() << "the build tree is out of an unprivileged user's reach: /dev/full not tried";
  std::string full = ZeConverterProgram() + " convert " + in + " /dev/full --profile ts-h264-aac --progress none";
  std::string out = ZeRunCommand(unprivileged(full) + " 2>&1", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(isCharDevice("/dev/full"));
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// A profile blob replaces a file only once written, and a file the user may
// not write is left alone (run unprivileged: root may write anything).
TEST(ConverterSafety, ProfileSaveKeepsAWriteProtectedFile) {
  std::string dir = freshFolder();
  chmod(dir.c_str(), 0777);
  writeText(dir + "/locked.profile", "protected");
  chmod((dir + "/locked.profile").c_str(), 0444);
  std::string save = ZeConverterProgram() + " profile save mp4-h264-aac " + ZeQuote(dir + "/locked.profile");
  int status = 0;
  if (unprivilegedReaches({}, dir)) {
    std::string out = ZeRunCommand(unprivileged(save) + " 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("cannot replace"), std::string::npos) << out;
    EXPECT_EQ(ZeReadFile(dir + "/locked.profile"), "protected");
  } else {
    RecordProperty("write_protected_case", "skipped: build tree out of an unprivileged user's reach");
  }

  writeText(dir + "/old.profile", "old");
  ZeCliRun r = cli(dir, "profile save mp4-h264-aac old.profile");
  ASSERT_EQ(r.status, 0) << r.output;
  ZeCliRun fresh = cli(dir, "profile save mp4-h264-aac fresh.profile");
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  EXPECT_EQ(ZeReadFile(dir + "/old.profile"), ZeReadFile(dir + "/fresh.profile"));
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// Killed outright, the converter leaves the old output as it was and only
// its hidden temporary file beside it. The input is a FIFO holding half the
// source and kept open, so the run is surely in the middle when killed.
TEST(ConverterSafety, KilledRunLeavesTheOldOutputAndOnlyAHiddenFile) {
  std::string dir = freshFolder();
  std::string in = longSource(dir);
  ASSERT_EQ(mkfifo((dir + "/in.fifo").c_str(), 0644), 0);
  writeText(dir + "/out.mkv", "old");
  int status = 0;
  std::string out = ZeRunCommand(
      "cd " + ZeQuote(dir) + " && ( " + ZeConverterProgram() +
          " convert in.fifo out.mkv -y --profile mkv-h264-aac --progress none & pid=$!; "
          "exec 3>in.fifo; head -c $(( $(stat -c %s " + ZeQuote(in) + ") / 2 )) " + ZeQuote(in) + " >&3; "
          "for i in $(seq 300); do ls -a | grep -q '^\\.out\\.part-' && break; sleep 0.1; done; sleep 0.5; "
          "kill -KILL $pid; wait $pid; echo \"exit=$?\"; exec 3>&- ) 2>&1",
      &status);
  EXPECT_NE(out.find("exit=137"), std::string::npos) << out;
  EXPECT_EQ(ZeReadFile(dir + "/out.mkv"), "old");
  std::vector<std::string> hidden = hiddenFiles(dir);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].rfind(".out.part-", 0), 0u) << hidden[0];
  EXPECT_EQ(hidden[0].substr(hidden[0].size() - 4), ".mkv") << hidden[0];
  struct stat st;
  ASSERT_EQ(stat((dir + "/" + hidden[0]).c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0) << "the run was writing when it was killed";
}

// Ctrl-C before a single picture was written: nothing replaces the old
// output, nothing is left behind, and the exit is the interrupt's. The input
// is a FIFO that is fed only after the signal.
// Shell commands that wait (10 s at most) until process $pid is blocked
// opening a FIFO for reading: by then it has set its signal handlers and
// looked at its output name, however slowly a busy machine started it.
const char kUntilOpeningFifo[] =
    "for i in $(seq 200); do grep -qs wait_for_partner /proc/$pid/task/*/wchan && break; "
    "sleep 0.05; done; ";

TEST(ConverterSafety, InterruptBeforeAnythingWasWrittenKeepsTheOldOutput) {
  std::string dir = freshFolder();
  std::string in = longSource(dir);
  ASSERT_EQ(mkfifo((dir + "/in.fifo").c_str(), 0644), 0);
  writeText(dir + "/out.mkv", "old");
  int status = 0;
  std::string out = ZeRunCommand("cd " + ZeQuote(dir) + " && ( " + ZeConverterProgram() +
                                     " convert in.fifo out.mkv -y --profile mkv-h264-aac --progress none & "
                                     "pid=$!; " + kUntilOpeningFifo + "kill -INT $pid; sleep 0.3; timeout 20 sh -c 'cat " + in +
                                     " > in.fifo'; wait $pid; echo \"exit=$?\" ) 2>&1",
                                 &status);
  EXPECT_NE(out.find("exit=130"), std::string::npos) << out;
  EXPECT_NE(out.find("interrupted before anything was written"), std::string::npos) << out;
  EXPECT_EQ(ZeReadFile(dir + "/out.mkv"), "old");
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

// A name that was free when the run began but is taken when it ends belongs
// to someone else: it is not replaced, and the finished file stays under its
// hidden name. The input is a FIFO, so the name is taken before any output.
TEST(ConverterSafety, OutputThatAppearedMeanwhileIsNotReplaced) {
  std::string dir = freshFolder();
  std::string in = longSource(dir);
  ASSERT_EQ(mkfifo((dir + "/in.fifo").c_str(), 0644), 0);
  int status = 0;
  std::string out = ZeRunCommand("cd " + ZeQuote(dir) + " && ( " + ZeConverterProgram() +
                                     " convert in.fifo out.mkv --profile mkv-h264-aac --duration 1 --progress none & "
                                     "pid=$!; " + kUntilOpeningFifo + "echo theirs > out.mkv; timeout 20 sh -c 'cat " + in +
                                     " > in.fifo'; wait $pid; echo \"exit=$?\" ) 2>&1",
                                 &status);
  EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
  EXPECT_NE(out.find("out.mkv appeared while converting; the result is kept as"), std::string::npos) << out;
  EXPECT_EQ(ZeReadFile(dir + "/out.mkv"), "theirs\n");
  std::vector<std::string> hidden = hiddenFiles(dir);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_NE(probedFormat(dir + "/" + hidden[0]), "") << hidden[0];
}

// The DPG section files sit beside the hidden temporary output, so files
// that happen to carry the output's own section names are never touched.
TEST(ConverterSafety, DpgLeavesFilesNamedLikeItsSectionsAlone) {
  std::string dir = freshFolder();
  writeText(dir + "/victim.txt", "victim");
  ZeRunCommand("cd " + ZeQuote(dir) + " && ln -s victim.txt o.dpg.dpgv && echo mine > o.dpg.dpga");
  ZeCliRun r = cli(dir, "convert " + ZeQuote(source()) + " o.dpg --profile dpg --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ZeReadFile(dir + "/o.dpg").substr(0, 4), "DPG2");
  EXPECT_EQ(ZeReadFile(dir + "/victim.txt"), "victim");
  EXPECT_EQ(ZeReadFile(dir + "/o.dpg.dpga"), "mine\n");
  struct stat st;
  EXPECT_TRUE(lstat((dir + "/o.dpg.dpgv").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

std::string summaryLine(const std::string& output, const std::string& input) {
  size_t at = output.find(input + " -> ");
  if (at == std::string::npos) return "";
  return output.substr(at, output.find('\n', at) - at);
}

// Inputs that map to one output name go to distinct files, each named in the
// summary; with two jobs at once none writes another's file.
TEST(ConverterSafety, BatchGivesCollidingNamesDistinctOutputs) {
  std::string dir = freshFolder();
  ZeRunCommand("cd " + ZeQuote(dir) + " && mkdir one two && cp " + ZeQuote(source()) + " one/a.mp4 && cp " +
               ZeQuote(source()) + " one/a.mkv && cp " + ZeQuote(source()) + " two/a.mp4 && cp " +
               ZeQuote(source()) + " ./-a.mkv");
  ZeCliRun r = cli(dir, "batch --profile mp4-h264-aac --output-dir out --jobs 2 -- one/a.mp4 one/a.mkv two/a.mp4 -a.mkv");
  ASSERT_EQ(r.status, 0) << r.output;
  const char* expected[][2] = {{"one/a.mp4", "out/a.mp4"}, {"one/a.mkv", "out/a (2).mp4"},
                               {"two/a.mp4", "out/a (3).mp4"}, {"-a.mkv", "out/-a.mp4"}};
  for (const auto& e : expected) {
    EXPECT_EQ(summaryLine(r.output, e[0]).rfind(std::string(e[0]) + " -> " + e[1] + " (", 0), 0u)
        << r.output;
    EXPECT_EQ(probedFormat(dir + "/" + e[1]), "mov,mp4,m4a,3gp,3g2,mj2") << e[1];
  }
  EXPECT_TRUE(hiddenFiles(dir + "/out").empty());
}

// The parent settles every output before a job starts: an output that is an
// input of the batch is refused, an existing one kept without -y, skipped
// with -n, replaced with -y.
TEST(ConverterSafety, BatchSettlesEveryOutputFirst) {
  std::string dir = freshFolder();
  ZeRunCommand("cd " + ZeQuote(dir) + " && cp " + ZeQuote(source()) + " a.mp4 && cp " + ZeQuote(source()) +
               " b.mkv && cp " + ZeQuote(source()) + " c.mkv");
  std::string original = ZeReadFile(dir + "/a.mp4");
  struct Case {
    const char* flag;
    int status;
    const char* cLine;  // what becomes of c.mkv, whose c.mp4 exists
    bool cReplaced;
  };
  const Case cases[] = {
      {"", 1, "c.mkv -> ./c.mp4: './c.mp4' already exists; give -y (--overwrite) to replace it", false},
      {" -n", 1, "c.mkv -> ./c.mp4: './c.mp4' already exists; not overwritten", false},
      {" -y", 1, "c.mkv -> ./c.mp4 (", true},
  };
  for (const Case& c : cases) {
    writeText(dir + "/c.mp4", "old");
    unlink((dir + "/b.mp4").c_str());
    ZeCliRun r = cli(dir, std::string("batch --profile mp4-h264-aac --output-dir . --jobs 2") + c.flag +
                            " a.mp4 b.mkv c.mkv");
    EXPECT_EQ(r.status, c.status) << c.flag << "\n" << r.output;
    EXPECT_NE(r.output.find("FAILED  a.mp4 -> ./a.mp4: the output ./a.mp4 is the input a.mp4"),
              std::string::npos) << r.output;
    EXPECT_EQ(ZeReadFile(dir + "/a.mp4"), original);
    EXPECT_NE(r.output.find("ok      b.mkv -> ./b.mp4"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.cLine), std::string::npos) << r.output;
    EXPECT_EQ(ZeReadFile(dir + "/c.mp4") != "old", c.cReplaced) << c.flag;
    EXPECT_TRUE(hiddenFiles(dir).empty()) << c.flag;
  }
}

// A system that refuses the decoding threads (a process limit reached) ends
// the run with that reason, at once: not a wait for frames that never come,
// nor a damaged-input message. An audio output, since a video encoder wants
// threads of its own and would fail first. Run unprivileged: root is not
// held to the limit.
TEST(ConverterSafety, RefusedThreadsEndTheRunWithTheReason) {
  std::string dir = freshFolder();
  chmod(dir.c_str(), 0777);
  if (!unprivilegedReaches({source()}, dir))
    GTEST_SKIP() << "the build tree is out of an unprivileged user's reach";
  struct Case {
    const char* args;
  };
  const Case cases[] = {{"convert %s %s/out.wav --progress none"}, {"decode %s"}};
  // The leak checker needs a thread of its own at exit, which the limit refuses.
  const std::string limited = "env ASAN_OPTIONS=detect_leaks=0 prlimit --nproc=1 -- " + ZeConverterProgram();
  for (const Case& c : cases) {
    char args[4096];
    snprintf(args, sizeof args, c.args, ZeQuote(source()).c_str(), ZeQuote(dir).c_str());
    int status = 0;
    std::string out = ZeRunCommand(
        unprivileged(limited + " " + args) + " 2>&1", &status);
    EXPECT_EQ(status, 1) << args << "\n" << out;
    EXPECT_NE(out.find("the system refused a new thread"), std::string::npos)
        << args << "\n" << out;
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/out.wav").c_str(), &st), 0) << "no output is left";

  // Opening needs no thread: a video decoder whose own threads are refused
  // opens with one, so the file still shows its video.
  int status = 0;
  std::string info = ZeRunCommand(
      unprivileged(limited + " info " + ZeQuote(source())) + " 2>&1",
      &status);
  EXPECT_EQ(status, 0) << info;
  size_t video = info.find("#0 video");
  ASSERT_NE(video, std::string::npos) << info;
  EXPECT_NE(info.substr(video, info.find('\n', video) - video).find("[chosen]"), std::string::npos) << info;
  EXPECT_TRUE(hiddenFiles(dir).empty());
}

}  // namespace
