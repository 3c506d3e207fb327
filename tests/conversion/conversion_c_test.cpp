// The conversion job, the probe and the catalogue through the flat functions
// a C or Python host calls.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include <duvizeziru/api/last_error.h>
#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/catalogue/catalogue_c.h>
#include <duvizeziru/conversion/conversion_c.h>

#include "conversion/job_support.h"

using nlohmann::json;

namespace {

// Runs conversions through the C functions and checks the result struct, the last-error text and
// the written file against each other. Options and results are set up by their init functions
// before a test changes a field, because these also fill in the struct size that tells the library
// which fields the host has. The counter reaches the progress callback through the user pointer,
// and the callback's return value decides whether the job goes on. Clips hold 25 pictures a
// second, so two seconds give 50 and eight give 200.
struct Counter {
  int calls = 0;
  double lastFraction = 0;
  int stopAfter = 0;  // 0: never
};

// Counts the call before comparing, so with stopAfter at 10 the first nine calls return 1 and the
// tenth returns 0.
int32_t countProgress(void* user, double fraction, double, double) {
  Counter* c = static_cast<Counter*>(user);
  ++c->calls;
  c->lastFraction = fraction;
  return c->stopAfter == 0 || c->calls < c->stopAfter;
}

}  // namespace

TEST(ConversionC, ConvertReportsIntoTheCallersResult) {
  std::string out = ZeJobFolder("c_ok") + "/out.mp4";
  Counter counter;
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  // Null options stand for the defaults, and the profile then follows from the .mp4 extension of
  // the output path.
  ASSERT_EQ(ZeConvert(ZeJobClip(2).c_str(), out.c_str(), nullptr, countProgress, &counter, &result), ZE_CONVERSION_OK)
      << result.message;
  EXPECT_EQ(result.status, ZE_CONVERSION_OK);
  EXPECT_EQ(result.pictures, 50);
  EXPECT_NEAR(result.seconds, 2.0, 0.001);
  EXPECT_STREQ(result.message, "");
  EXPECT_STREQ(result.profileName, "mp4-h264-aac");
  EXPECT_EQ(std::string(result.writtenPath), out);
  EXPECT_GT(counter.calls, 1);
  EXPECT_NEAR(counter.lastFraction, 1.0, 1e-9);
  EXPECT_EQ(ZeJobVideoFrames(out), 50);
}

TEST(ConversionC, ProgressReturningZeroCancelsWithAPlayableFile) {
  std::string out = ZeJobFolder("c_cancel") + "/out.mkv";
  Counter counter;
  counter.stopAfter = 10;
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  // The profile is named here, while the test above leaves the choice to the extension.
  options.profileName = "mkv-h264-aac";
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  EXPECT_EQ(ZeConvert(ZeJobClip(2).c_str(), out.c_str(), &options, countProgress, &counter, &result),
            ZE_CONVERSION_CANCELLED);
  EXPECT_LT(result.pictures, 50);
  EXPECT_EQ(std::string(result.writtenPath), out);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), result.message);
  // The result must count the pictures that really reached the file, so a cancelled job's number
  // is compared with the frames found in its output.
  EXPECT_EQ(ZeJobVideoFrames(out), result.pictures);
}

// A job stopped from another thread before it runs writes nothing.
TEST(ConversionC, JobStoppedBeforeItRunsWritesNothing) {
  std::string out = ZeJobFolder("c_stopped") + "/out.mp4";
  ZeConversionJob* job = ZeCreateConversionJob(ZeJobClip(2).c_str(), out.c_str());
  ASSERT_NE(job, nullptr);
  // The stop request is remembered by the job: it comes before the run, yet the run still ends as
  // cancelled.
  ZeStopConversionJob(job);
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  EXPECT_EQ(ZeRunConversionJob(job, nullptr, nullptr, nullptr, &result), ZE_CONVERSION_CANCELLED);
  // A job runs once. The second run is refused even though the first wrote nothing, so a host
  // needs a new job for another try.
  EXPECT_EQ(ZeRunConversionJob(job, nullptr, nullptr, nullptr, &result), ZE_CONVERSION_REFUSED);
  ZeDestroyConversionJob(job);
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// A host built against an older, shorter struct still works: fields it
// does not have take their defaults, and nothing past its result is written.
TEST(ConversionC, ShorterStructsOfOlderHostsAreHonoured) {
  std::string dir = ZeJobFolder("c_older");
  std::string out = dir + "/out.mp4";
  ZeRunCommand("echo old > " + ZeQuote(out));
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  options.overwrite = ZE_OVERWRITE_RENAME;
  // offsetof gives the size of a struct that ends just before the field. The rename policy set
  // above therefore lies beyond the declared size and must be ignored, which leaves the default
  // policy to refuse the existing file.
  options.structSize = offsetof(ZeConversionOptions, overwrite);  // an older host: no overwrite field
  struct {
    ZeConversionResult result;
    char guard[8];
  } room;
  // The fill comes before structSize is set, since it would overwrite the size. Every byte from
  // the message field on then holds 0x5a, and any write there shows up.
  memset(&room, 0x5a, sizeof(room));
  room.result.structSize = offsetof(ZeConversionResult, message);
  EXPECT_EQ(ZeConvert(ZeJobClip(2).c_str(), out.c_str(), &options, nullptr, nullptr, &room.result), ZE_CONVERSION_FAILED);
  EXPECT_EQ(room.result.status, ZE_CONVERSION_FAILED) << "refused as the default policy says";
  EXPECT_EQ(ZeReadFile(out), "old\n");
  const unsigned char* past = reinterpret_cast<const unsigned char*>(&room.result) + offsetof(ZeConversionResult, message);
  // Covers the rest of the result from message onward and the guard after it, so a write past the
  // declared size is caught inside the full struct as well as behind it.
  for (size_t i = 0; i < sizeof(room) - offsetof(ZeConversionResult, message); ++i)
    ASSERT_EQ(past[i], 0x5a) << "byte " << i << " past the host's struct was written";
}

TEST(ConversionC, ProbeJsonIsWhatInfoJsonPrints) {
  int status = 0;
  std::string printed = ZeRunCommand(ZeConverterProgram() + " info --json " + ZeQuote(ZeJobClip(2)), &status);
  ASSERT_EQ(status, 0);
  char error[256] = "";
  char* text = ZeProbeJson(ZeJobClip(2).c_str(), error, sizeof(error));
  ASSERT_NE(text, nullptr) << error;
  // The program ends its output with a line break that the returned text does not have, so one is
  // added before comparing.
  EXPECT_EQ(std::string(text) + "\n", printed);
  EXPECT_EQ(json::parse(text).value("streams", json::array()).size(), 2u);
  ZeFreeText(text);

  std::string missing = ZeTestOutputPath("c_job_missing.mkv");
  EXPECT_EQ(ZeProbeJson(missing.c_str(), error, sizeof(error)), nullptr);
  EXPECT_EQ(std::string(error), "cannot read '" + missing + "': no such file or directory");
  EXPECT_STREQ(ZeGetLastErrorUtf8(), error);
  // A null buffer of size 0 is accepted when the host wants no error text. The call must follow
  // the failed probe, so that there is a last error to clear.
  char* again = ZeProbeJson(ZeJobClip(2).c_str(), nullptr, 0);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "") << "a call that succeeds clears the last error";
  ZeFreeText(again);
}

TEST(ConversionC, CatalogueListsProfilesAndBuildsThem) {
  int32_t count = ZeGetCatalogueProfileCount(nullptr);
  ASSERT_GT(count, 0);
  // The upper-case extension shows that matching ignores case.
  EXPECT_STREQ(ZeGetDefaultProfileForPath(nullptr, "/x/film.MP4"), "mp4-h264-aac");
  EXPECT_EQ(ZeGetDefaultProfileForPath(nullptr, "film.nothing"), nullptr);
  // The index is searched for by name, because the position of a profile in the catalogue is not
  // fixed by this test.
  int mp4 = -1;
  for (int32_t i = 0; i < count; ++i)
    if (std::string(ZeGetCatalogueProfileName(nullptr, i)) == "mp4-h264-aac") mp4 = i;
  ASSERT_GE(mp4, 0);
  EXPECT_STREQ(ZeGetCatalogueProfileContainer(nullptr, mp4), "mp4");
  EXPECT_STREQ(ZeGetCatalogueProfileDefaultFor(nullptr, mp4), ".mp4 .m4v");
  EXPECT_STREQ(ZeGetCatalogueProfileUnavailableReason(nullptr, mp4), "");
  EXPECT_EQ(ZeGetCatalogueProfileWritesVideo(nullptr, mp4), 1);
  // Valid indexes run from 0 to count - 1, so count itself is the first one out of range and gives
  // null.
  EXPECT_EQ(ZeGetCatalogueProfileName(nullptr, count), nullptr);

  char error[512] = "";
  EXPECT_EQ(ZeCreateMuxerContextFromCatalogue(nullptr, "no-such-profile", nullptr, error, sizeof(error)), nullptr);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // profile list may change freely.
  EXPECT_EQ(std::string(error).rfind("unknown profile 'no-such-profile'; profiles: mp4-h264-aac, ", 0), 0u) << error;
  EXPECT_STREQ(ZeGetLastErrorUtf8(), error);

  ZeConversionOptions choices;
  ZeInitConversionOptions(&choices);
  choices.videoBitrate = 1234;
  EXPECT_EQ(ZeCreateMuxerContextFromCatalogue(nullptr, "mp4-h264-aac", &choices, error, sizeof(error)), nullptr);
  EXPECT_EQ(std::string(error).rfind("--bitrate 1234 is not offered by this profile", 0), 0u) << error;

  // A profile made here converts as the named one does.
  void* profile = ZeCreateMuxerContextFromCatalogue(nullptr, "mkv-h264-aac", nullptr, error, sizeof(error));
  ASSERT_NE(profile, nullptr) << error;
  EXPECT_EQ(ZeGetMuxerID(profile), ZE_MUXER_MKV);
  std::string out = ZeJobFolder("c_handle") + "/out.mkv";
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  // The handle replaces a profile name in the options. It stays the caller's: the conversion does
  // not free it, and it is destroyed below after the job has ended.
  options.profile = profile;
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  EXPECT_EQ(ZeConvert(ZeJobClip(2).c_str(), out.c_str(), &options, nullptr, nullptr, &result), ZE_CONVERSION_OK)
      << result.message;
  ZeDestroyMuxerContext(profile);
  EXPECT_EQ(ZeJobVideoFrames(out), 50);
}

TEST(ConversionC, OpenedCatalogueIsTheHostsOwn) {
  std::string path = ZeTestOutputPath("c_job_catalogue.json");
  std::ofstream(path) << R"({"profiles": [{"name": "only", "container": "mka", "extensions": [".mka"],
    "default_for": [".mka"], "audio": [{"codec": "aac", "sample_rates": [48000], "channels": [2],
    "bitrates": [128000]}]}]})";
  char error[512] = "";
  ZeCatalogue* catalogue = ZeOpenCatalogue(path.c_str(), error, sizeof(error));
  ASSERT_NE(catalogue, nullptr) << error;
  EXPECT_EQ(ZeGetCatalogueProfileCount(catalogue), 1);
  // The entry has no title, so its name is given instead.
  EXPECT_STREQ(ZeGetCatalogueProfileTitle(catalogue, 0), "only");
  EXPECT_STREQ(ZeGetDefaultProfileForPath(catalogue, "a.mka"), "only");
  // An entry without a video list reports 0, against 1 for the shipped mp4 profile.
  EXPECT_EQ(ZeGetCatalogueProfileWritesVideo(catalogue, 0), 0);
  // The strings read from this catalogue are all compared before it is closed, so none is used
  // afterwards.
  ZeCloseCatalogue(catalogue);

  std::string missing = ZeTestOutputPath("c_job_no_catalogue.json");
  EXPECT_EQ(ZeOpenCatalogue(missing.c_str(), error, sizeof(error)), nullptr);
  EXPECT_EQ(std::string(error), "cannot read the profile catalogue " + missing);
}

// The C host program: built as C11, it lists, probes and converts.
TEST(ConversionC, ProgramWrittenInCConverts) {
  std::string dir = ZeJobFolder("c_program");
  std::string out = dir + "/out.mp4";
  // An existing file at the output path makes the host's rename policy take effect: the new file
  // becomes "out (1).mp4" and the old one keeps its content.
  ZeRunCommand("echo old > " + ZeQuote(out));
  int status = 0;
  std::string printed = ZeRunCommand(std::string(ZE_C_HOST) + " " + ZeQuote(ZeJobClip(2)) + " " + ZeQuote(out), &status);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("default=mp4-h264-aac"), std::string::npos) << printed;
  EXPECT_NE(printed.find("probe=json"), std::string::npos) << printed;
  EXPECT_NE(printed.find("status=0 pictures=50"), std::string::npos) << printed;
  EXPECT_NE(printed.find("written=" + dir + "/out (1).mp4"), std::string::npos) << printed;
  EXPECT_EQ(ZeReadFile(out), "old\n");
  EXPECT_EQ(ZeJobVideoFrames(dir + "/out (1).mp4"), 50);
}

// Another thread stops a running job: the job ends cancelled with a file
// that plays up to where it stopped.
TEST(ConversionC, StopFromAnotherThreadThreaded) {
  std::string out = ZeJobFolder("c_thread_stop") + "/out.mkv";
  ZeConversionJob* job = ZeCreateConversionJob(ZeJobClip(8).c_str(), out.c_str());
  ASSERT_NE(job, nullptr);
  // Shared by the progress callback and the stopping thread. The flag is changed and tested under
  // the lock, so a first progress call that comes before the thread starts to wait is not missed.
  struct Started {
    std::mutex lock;
    std::condition_variable wake;
    bool writing = false;
  } started;
  // The lambda captures nothing, as only then does it convert to a plain function pointer; its
  // state comes through user instead. It returns 1 each time, so only the other thread can end the
  // job.
  ZeConversionProgressFn onProgress = [](void* user, double, double, double) -> int32_t {
    Started* s = static_cast<Started*>(user);
    std::lock_guard<std::mutex> hold(s->lock);
    s->writing = true;
    s->wake.notify_all();
    return 1;
  };
  // Waits for the first progress call before stopping, so the job is known to be running and this
  // differs from a stop made before the run.
  std::thread stopper([&] {
    std::unique_lock<std::mutex> hold(started.lock);
    started.wake.wait(hold, [&] { return started.writing; });
    ZeStopConversionJob(job);
  });
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  options.profileName = "mkv-h264-aac";
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  int32_t status = ZeRunConversionJob(job, &options, onProgress, &started, &result);
  // The thread uses the job handle, so it must be joined before the job is destroyed.
  stopper.join();
  ZeDestroyConversionJob(job);
  EXPECT_EQ(status, ZE_CONVERSION_CANCELLED) << result.message;
  // The full eight seconds would give 200 pictures; fewer prove that the stop took effect before
  // the end.
  EXPECT_LT(result.pictures, 200);
  EXPECT_EQ(ZeJobVideoFrames(out), result.pictures);
}

// Converts a two-second clip into out with the default options as set(...)
// changes them; the status, and the result in result.
template <class Set>
int32_t convertClip(const std::string& out, ZeConversionResult& result, Set set) {
  ZeConversionOptions options;
  // The defaults must be in place before set runs, since filling them in afterwards would undo its
  // changes. It also lets a caller check the defaults inside set.
  ZeInitConversionOptions(&options);
  set(options);
  ZeInitConversionResult(&result);
  return ZeConvert(ZeJobClip(2).c_str(), out.c_str(), &options, nullptr, nullptr, &result);
}

// Constant quality reaches the encoder from the appended option fields; x264
// records its rate control in the stream.
TEST(ConversionC, ConstantQualityFromTheOptions) {
  struct Case { int32_t crf, mode, quality; int32_t status; const char* written; };
  // A crf of 30 gives constant quality even in bitrate mode, while -1 leaves the field unset.
  // Constant mode with quality 0 then comes out as crf 18, bitrate mode as average bitrate, and 99
  // is refused for lying outside 0 to 51.
  const Case cases[] = {{30, ZE_QUALITY_MODE_BITRATE, -1, ZE_CONVERSION_OK, "rc=crf mbtree=1 crf=30.0"},
                        {-1, ZE_QUALITY_MODE_CONSTANT, 0, ZE_CONVERSION_OK, "rc=crf mbtree=1 crf=18.0"},
                        {-1, ZE_QUALITY_MODE_BITRATE, -1, ZE_CONVERSION_OK, "rc=abr"},
                        {99, ZE_QUALITY_MODE_BITRATE, -1, ZE_CONVERSION_REFUSED, nullptr}};
  for (const Case& c : cases) {
    std::string out = ZeJobFolder("c_crf") + "/out.mp4";
    ZeConversionResult result;
    ASSERT_EQ(convertClip(out, result, [&c](ZeConversionOptions& o) {
                o.crf = c.crf;
                o.qualityMode = c.mode;
                o.quality = c.quality;
              }), c.status)
        << result.message;
    if (c.written) {
      // x264 stores its settings as readable text in the stream, so a search of the raw file bytes
      // finds them without decoding.
      EXPECT_NE(ZeReadFile(out).find(c.written), std::string::npos) << c.crf;
    } else {
      // The refusal must tell the host the allowed range, not just that the value was wrong.
      EXPECT_NE(std::string(result.message).find("0 (best) to 51"), std::string::npos) << result.message;
    }
  }
}

// The channel count and sample rate reach the profile from the appended
// option fields; a rate the profile does not offer is refused.
TEST(ConversionC, ChannelsAndSampleRateFromTheOptions) {
  struct Case { int32_t channels, sampleRate, status, writtenChannels, writtenRate; };
  // Zero means no choice, so the second case falls back to two channels at 48000. The third asks
  // for a rate that is not offered, so nothing is expected of the file and its last two numbers
  // are unused.
  const Case cases[] = {{1, 32000, ZE_CONVERSION_OK, 1, 32000},
                        {0, 0, ZE_CONVERSION_OK, 2, 48000},
                        {2, 22050, ZE_CONVERSION_REFUSED, 0, 0}};
  for (const Case& c : cases) {
    std::string out = ZeJobFolder("c_layout") + "/out.m4a";
    ZeConversionResult result;
    ASSERT_EQ(convertClip(out, result, [&c](ZeConversionOptions& o) {
                o.channels = c.channels;
                o.sampleRate = c.sampleRate;
              }), c.status)
        << result.message;
    if (c.status != ZE_CONVERSION_OK) {
      EXPECT_NE(std::string(result.message).find("--sample-rate 22050 is not offered"), std::string::npos)
          << result.message;
      continue;
    }
    json probe = ZeProbe(out);
    const json* audio = ZeStreamOf(probe, "audio");
    ASSERT_TRUE(audio) << c.channels;
    EXPECT_EQ((*audio)["channels"], c.writtenChannels);
    // ffprobe writes the sample rate as a string but the channel count as a number, so only the
    // rate needs converting.
    EXPECT_EQ(ZeProbeNumber(*audio, "sample_rate"), c.writtenRate);
  }
}

// Speed and bit depth reach the encoder from the appended option fields;
// x264 records its reference count (1 at its fastest) and ffprobe the depth.
TEST(ConversionC, SpeedAndBitDepthFromTheOptions) {
  struct Case { int32_t speed, bitDepth; int32_t status; const char* written; const char* pixelFormat; };
  // A speed of -1 and a bit depth of 0 leave the choice to the profile: three references and 8-bit
  // yuv420p. Speed 0 drops to one reference, and depth 10 changes only the pixel format. The
  // spaces around " ref=1 " keep it from matching a longer number such as ref=16.
  const Case cases[] = {{0, 0, ZE_CONVERSION_OK, " ref=1 ", "yuv420p"},
                        {-1, 10, ZE_CONVERSION_OK, " ref=3 ", "yuv420p10le"},
                        {7, 0, ZE_CONVERSION_OK, " ref=3 ", "yuv420p"},
                        {-1, 9, ZE_CONVERSION_REFUSED, nullptr, nullptr}};
  for (const Case& c : cases) {
    std::string out = ZeJobFolder("c_speed") + "/out.mp4";
    ZeConversionResult result;
    ASSERT_EQ(convertClip(out, result, [&c](ZeConversionOptions& o) {
                // Runs after the defaults are filled in and before the case's values replace them,
                // so it checks that the init function leaves both fields at "no choice".
                EXPECT_EQ(o.speed, -1);
                EXPECT_EQ(o.bitDepth, 0);
                o.speed = c.speed;
                o.bitDepth = c.bitDepth;
              }), c.status)
        << result.message;
    // A case without expected text is a refused one: only its message is checked, and the file is
    // not opened.
    if (!c.written) {
      EXPECT_NE(std::string(result.message).find("--bit-depth is 8 or 10, not 9"), std::string::npos) << result.message;
      continue;
    }
    EXPECT_NE(ZeReadFile(out).find(c.written), std::string::npos) << c.speed;
    json probe = ZeProbe(out);
    const json* video = ZeStreamOf(probe, "video");
    ASSERT_TRUE(video) << c.bitDepth;
    EXPECT_EQ((*video)["pix_fmt"], c.pixelFormat) << c.bitDepth;
  }
}
