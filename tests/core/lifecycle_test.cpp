/*
 * Tests the plain functions a host calls: the table of file types, the lock around the codec
 * library, error texts, the tick counter and the names the shared library exports. The file type
 * tests only read a fixed table by index. The lock depends on whether the library is initialised,
 * a state the whole process shares, so each lock test sets that state first and leaves the library
 * deinitialised.
 */
#include <gtest/gtest.h>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include <atomic>
#include <thread>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// The table holds UTF-16 text, converted here to compare with ordinary literals. Used only with
// indexes inside the table, since others give a null pointer.
std::string ext(int i) { return ZeUtf16ToUtf8(ZeGetSupportFileTypesExt(i)); }
std::string desc(int i) { return ZeUtf16ToUtf8(ZeGetSupportFileTypesDesci(i)); }

TEST(FileTypes, TableRowsAsListed) {
  ASSERT_EQ(ZeGetSupportFileTypesCount(), 58);
  struct Row {
    int index;
    const char* ext;
    int id;
    int audio;
    const char* desc;
  };
  // The rows include both ends of each part: 0 and 45 for video, 46 and 57 for audio.
  const Row rows[] = {
      {0, "wmv", 1, 0, "Window Media Video File(*.wmv)|*.wmv"},
      {10, "mpa", 8, 0, "MPEG Video File(*.mpg, *.mpeg, *.m2v, *.mpa)|*.mpg; *.mpeg; *.m2v; *.mpa"},
      {16, "m2t", 12, 0, "MPEG Transport Stream File(*.ts, *.m2t, *.t2)|*.ts; *.t2; *.m2t"},
      {35, "nut", 26, 0, "NUT Video File(*.nut, *.nut)|*.nut; *.nut"},
      {39, "yuv", 28, 0, "YUV Video File(*.YUV)|*.yuv"},
      {45, "dpg", 33, 0, "Nintendo DS Video Format(*.dpg)|*.dpg"},
      {46, "mp3", 1000, 1, "MPEG Layer III Audio File(*.mp3)|*.mp3"},
      {56, "ape", 1010, 1, "Monkey's Audio File(*.ape)|*.ape"},
      {57, "flac", 1011, 1, "Free Lossless Audio Codec File(*.flac)|*.flac"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(ext(r.index), r.ext);
    EXPECT_EQ(ZeGetSupportFileTypesID(r.index), r.id);
    EXPECT_EQ(ZeIsAudioFileTypes(r.index), r.audio);
    EXPECT_EQ(desc(r.index), r.desc);
  }
}

TEST(FileTypes, SharedRowsShareOneText) {
  for (int i = 7; i <= 10; ++i) {
    EXPECT_EQ(ZeGetSupportFileTypesID(i), 8);
    // Compares the pointers, not the characters: rows 7 to 10 must return the very same text.
    EXPECT_EQ(ZeGetSupportFileTypesDesci(i), ZeGetSupportFileTypesDesci(7));
  }
  // Every video ID is 1..33 and every audio ID 1000..1011, flags agreeing.
  for (int i = 0; i < 58; ++i) {
    int id = ZeGetSupportFileTypesID(i);
    bool audio = ZeIsAudioFileTypes(i) == 1;
    // The audio rows are the last twelve, 46 to 57, and flag, position and ID range must all
    // agree.
    EXPECT_EQ(audio, i >= 46) << i;
    EXPECT_TRUE(audio ? (id >= 1000 && id <= 1011) : (id >= 1 && id <= 33)) << i;
  }
}

TEST(FileTypes, OutOfRangeIndexesGiveNothing) {
  // -1 and 58 lie just outside the table on either side.
  for (int i : {-1, 58, 1000, -100000}) {
    EXPECT_EQ(ZeGetSupportFileTypesExt(i), nullptr);
    EXPECT_EQ(ZeGetSupportFileTypesDesci(i), nullptr);
    EXPECT_EQ(ZeGetSupportFileTypesID(i), 0);
    EXPECT_EQ(ZeIsAudioFileTypes(i), 0);
  }
}

TEST(Lifecycle, LockIsInertWhenNotInitialized) {
  // Another test in the same process may have initialised the library, so the state is set here.
  ZeDeinitialiduVizezIru();
  // Neither blocks nor crashes, however unbalanced.
  ZeLeaveCodecLibCritical();
  ZeEnterCodecLibCritical();
  ZeEnterCodecLibCritical();
  ZeLeaveCodecLibCritical();
}

// Follows the hold count of a recursive lock. Two enters make it 2 and the other thread has to
// wait; the first leave brings it to 1, which must still keep that thread out; the second brings
// it to 0 and lets it in.
TEST(LifecycleThreaded, LockIsRecursiveAndExcludesOtherThreads) {
  EXPECT_EQ(ZeInitialiduVizezIru(), 1);
  EXPECT_EQ(ZeInitialiduVizezIru(), 1);  // a second call is harmless
  ZeEnterCodecLibCritical();
  ZeEnterCodecLibCritical();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    ZeEnterCodecLibCritical();
    entered = true;
    ZeLeaveCodecLibCritical();
  });
  ZeLeaveCodecLibCritical();
  // Gives the other thread time to reach the lock, so that one released too early would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load()) << "still held once by this thread";
  ZeLeaveCodecLibCritical();
  // The thread must be done with the lock before the library is deinitialised below.
  other.join();
  EXPECT_TRUE(entered.load());
  ZeDeinitialiduVizezIru();
  // After deinitialization the calls are inert again; a fresh init works.
  ZeEnterCodecLibCritical();
  // The enter just above has no matching leave; being inert, it must not leave the new lock held.
  EXPECT_EQ(ZeInitialiduVizezIru(), 1);
  ZeEnterCodecLibCritical();
  ZeLeaveCodecLibCritical();
  ZeDeinitialiduVizezIru();
}

TEST(Lifecycle, ErrorTextAndTicks) {
  EXPECT_STREQ(ZeGetAVErrorDescri(AVERROR_EOF), "End of file");
  const char* text = ZeGetAVErrorDescri(AVERROR(ENOENT));
  EXPECT_STREQ(text, "No such file or directory");
  // The second call returns the same pointer, so a text must be used or copied before the next
  // call. That is why the text is compared first.
  EXPECT_EQ(text, ZeGetAVErrorDescri(0)) << "one shared buffer";
  unsigned a = ZeGetSystemTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Unsigned subtraction stays right across a wrap: from 4294967290 to 10 it gives 16.
  unsigned elapsed = ZeGetSystemTicks() - a;  // wraps like the callers' arithmetic
  // Ticks are microseconds: a sleep of 20 ms must show at least 19000, and the wide upper bound
  // allows for a busy machine.
  EXPECT_GE(elapsed, 19000u);
  EXPECT_LT(elapsed, 5000000u);
}

// Reads the shared library's dynamic symbol table with nm, so it checks the names a host would
// look up at run time.
TEST(Exports, FlatFunctionsAreUndecorated) {
  int status = 0;
  std::string cmd = std::string("nm -D --defined-only ") + ZE_TEST_BINARY_DIR +
                    "/../libduvizeziru.so";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  status = pclose(pipe);
  ASSERT_EQ(status, 0) << out;
  for (const char* name :
       {"ZeInitialiduVizezIru", "ZeDeinitialiduVizezIru", "ZeEnterCodecLibCritical",
        "ZeLeaveCodecLibCritical", "ZeGetSystemTicks", "ZeGetAVErrorDescri",
        "ZeGetSupportFileTypesCount", "ZeGetSupportFileTypesExt", "ZeGetSupportFileTypesDesci",
        "ZeGetSupportFileTypesID", "ZeIsAudioFileTypes", "ZeSetLogCallback", "ZeSetLogCallbackEx", "ZeGetVersionString"}) {
    // The leading " T " and the newline enclose the whole name, so a C++ decorated form such as
    // _Z16ZeGetSystemTicksv does not match.
    EXPECT_NE(out.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
  }
  // Internal helpers stay hidden.
  EXPECT_EQ(out.find("ZeToAVPixelFormat"), std::string::npos);
}

}  // namespace
