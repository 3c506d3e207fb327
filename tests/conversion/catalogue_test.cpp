// The profile catalogue every host reads: where it is found, what it offers,
// and the profiles built from it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <memory>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "support/test_paths.h"

namespace {

// Loads catalogues from the default place, from a path named in the environment and from JSON
// written into the test output folder, then looks profiles up, builds them and applies choices to
// them. A default profile is found as a pointer into the loaded vector, so each test keeps its
// vector alive and unchanged while it uses the entry. The loader here only records a failure and
// returns what it has, so its callers assert on the entries they need.
std::vector<ZeCatalogueProfile> defaultCatalogue() {
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  EXPECT_TRUE(ZeLoadCatalogue(ZeDefaultCataloguePath(), profiles, error)) << error;
  return profiles;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  // The old value is copied because setenv may invalidate the string that getenv returned. m_had
  // tells a variable that was unset from one that was set but empty, so the destructor can remove
  // the first and restore the second.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }

private:
  // Kept as a pointer and not copied, so the name must outlive the object, as a string literal
  // does.
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

// The entry has no video list, which makes it an audio profile. Its default_for extension is
// repeated in extensions because loading refuses a default that the profile does not take.
const char* const kTinyCatalogue = R"({"profiles": [
  {"name": "tiny-audio", "title": "Tiny", "container": "mka", "extensions": [".mka"],
   "default_for": [".mka"],
   "audio": [{"codec": "aac", "sample_rates": [48000], "channels": [2], "bitrates": [128000, 192000]}]}
]})";

}  // namespace

TEST(Catalogue, DefaultPlaceHoldsTheShippedProfiles) {
  std::vector<ZeCatalogueProfile> profiles = defaultCatalogue();
  const ZeCatalogueProfile* mp4 = ZeDefaultProfileFor(profiles, ".mp4");
  ASSERT_NE(mp4, nullptr);
  EXPECT_EQ(mp4->name, "mp4-h264-aac");
  EXPECT_EQ(mp4->container, "mp4");
  EXPECT_TRUE(ZeProfileTakesExtension(*mp4, ".mp4"));
  EXPECT_EQ(ZeProfileUnavailableReason(*mp4), "");
  // A lookup without a match gives a null pointer and never falls back to another profile.
  EXPECT_EQ(ZeDefaultProfileFor(profiles, ".nothing"), nullptr);
  EXPECT_EQ(ZeFindCatalogueProfile(profiles, "no-such-profile"), nullptr);
}

TEST(Catalogue, EnvironmentNamesTheCatalogue) {
  std::string path = ZeTestOutputPath("tiny_catalogue.json");
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the catalogue is loaded.
  std::ofstream(path) << kTinyCatalogue;
  // Declared before the first use of the default path and alive until the test ends, so both calls
  // below see the same value.
  ScopedEnv env("DUVIZEZIRU_CATALOGUE", path);
  EXPECT_EQ(ZeDefaultCataloguePath(), path);
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  ASSERT_TRUE(ZeLoadCatalogue(ZeDefaultCataloguePath(), profiles, error)) << error;
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(ZeCatalogueProfileNames(profiles), "tiny-audio");
  EXPECT_EQ(ZeAudioProfileNames(profiles), "tiny-audio");
  // Compares addresses, not names: the lookup must return the vector's own element and not a copy.
  EXPECT_EQ(ZeDefaultProfileFor(profiles, ".mka"), &profiles[0]);
}

TEST(Catalogue, DamageIsReportedWithTheFileName) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"{\"profiles\": [", "is damaged"},
      {R"({"profiles": [{"name": "a", "container": "mp4", "extensions": [".mp4"], "default_for": [".mkv"]}]})",
       "profile a is the default of .mkv but does not take it"},
      {R"({"profiles": [{"name": "a", "container": "mp4", "extensions": [".mp4"], "default_for": [".mp4"]},
                        {"name": "b", "container": "mp4", "extensions": [".mp4"], "default_for": [".mp4"]}]})",
       ".mp4 has two default profiles, a and b"},
  };
  // The cases share one file name, and opening the stream truncates the file, so each case reads
  // only its own text. The message must hold both the path and the fault.
  for (const Case& c : cases) {
    std::string path = ZeTestOutputPath("damaged_catalogue.json");
    std::ofstream(path) << c.text;
    std::vector<ZeCatalogueProfile> profiles;
    std::string error;
    EXPECT_FALSE(ZeLoadCatalogue(path, profiles, error)) << c.text;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  EXPECT_FALSE(ZeLoadCatalogue(ZeTestOutputPath("absent.json"), profiles, error));
  EXPECT_EQ(error, "cannot read the profile catalogue " + ZeTestOutputPath("absent.json"));
}

// A profile built from an entry takes the user's choices where the entry
// offers them, and refuses the others naming what is allowed.
TEST(Catalogue, ChoicesApplyToTheBuiltProfile) {
  std::vector<ZeCatalogueProfile> profiles = defaultCatalogue();
  const ZeCatalogueProfile* mp4 = ZeFindCatalogueProfile(profiles, "mp4-h264-aac");
  const ZeCatalogueProfile* audioOnly = nullptr;
  // Takes the first entry with audio and no video, whatever its name, so the test does not depend
  // on which audio profiles are shipped.
  for (const ZeCatalogueProfile& p : profiles)
    if (p.video.empty() && !p.audio.empty() && !audioOnly) audioOnly = &p;
  ASSERT_TRUE(mp4 && audioOnly);
  struct Case {
    const ZeCatalogueProfile* entry;
    ZeProfileChoices choices;
    std::string error;  // "" when the choices are taken
  };
  ZeProfileChoices size;
  size.width = 640;
  size.height = 360;
  ZeProfileChoices oddBitrate;
  // A value chosen to be missing from the profile's offered bitrates, so the choice is refused and
  // not rounded to a near one.
  oddBitrate.videoBitrate = 1234;
  ZeProfileChoices sizeOnAudio = size;
  const Case cases[] = {
      {mp4, size, ""},
      {mp4, oddBitrate, "--bitrate 1234 is not offered by this profile; allowed: "},
      {audioOnly, sizeOnAudio, "this profile writes no video"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The builder hands over ownership, and each case builds a new profile, so choices applied in
    // one case cannot leak into the next.
    std::unique_ptr<CZeMuxerContext> profile(ZeBuildProfile(*c.entry, error));
    ASSERT_TRUE(profile) << error;
    EXPECT_EQ(ZeApplyProfileChoices(*profile, c.choices, error), c.error.empty()) << c.entry->name;
    // Only the length of the expected text is compared, which leaves out the list of allowed
    // values after "allowed: ". When no error is expected both sides are empty, and the line above
    // checks the success.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    if (c.error.empty() && c.choices.width > 0) {
      CZeEncodecContext* video = profile->getUsedVideoCodec();
      // The choice is stored as an index into the encoder's supported resolutions, so width and
      // height are read back through that index.
      int chosen = video->getUsedResolutionIndex();
      EXPECT_EQ(video->getSupportResolutionWidth(chosen), 640);
      EXPECT_EQ(video->getSupportResolutionHeight(chosen), 360);
    }
  }
}

// A bad profile costs only itself: it stays listed by name with the reason
// it cannot run, is never built (so nothing is made and then refused), and
// the other profiles load as before.
TEST(Catalogue, BadProfileIsNamedAndTheRestLoads) {
  std::string video = R"({"codec": "mpeg4", "resolutions": ["320x240"], "frame_rates": ["25"], "bitrates": [800000]})";
  std::string nine;
  // Joins nine copies with commas, with none before the first. Nine is one more than the eight
  // video encoders a profile may hold.
  for (int i = 0; i < 9; ++i) nine += (i ? "," : "") + video;
  std::string text = R"({"profiles": [
      {"name": "nine", "container": "avi", "extensions": [".avi"], "video": [)" + nine + R"(]},
      {"name": "broken", "container": "avi", "extensions": [".avi"], "video": [{"codec": "mpeg4"}]},
      {"name": "good", "container": "avi", "extensions": [".avi"], "default_for": [".avi"], "video": [)" +
                     video + R"(]}]})";
  std::string path = ZeTestOutputPath("catalogue_with_bad_profiles.json");
  std::ofstream(path) << text;
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  ASSERT_TRUE(ZeLoadCatalogue(path, profiles, error)) << error;
  ASSERT_EQ(profiles.size(), 3u);
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"nine", "it lists 9 video encoders; a profile holds at most 8"},
      {"broken", "its catalogue entry is damaged: "},
      {"good", ""},
  };
  for (const Case& c : cases) {
    const ZeCatalogueProfile* p = ZeFindCatalogueProfile(profiles, c.name);
    ASSERT_TRUE(p) << c.name;
    // Compares the start of the reason only, since the text after "is damaged: " depends on the
    // parser. For "good" this prefix is empty, and the next line checks that the whole reason is
    // empty too.
    EXPECT_EQ(p->unavailable.substr(0, strlen(c.reason)), c.reason) << c.name << ": " << p->unavailable;
    EXPECT_EQ(ZeProfileUnavailableReason(*p).empty(), *c.reason == '\0') << c.name;
  }
  EXPECT_EQ(ZeDefaultProfileFor(profiles, ".avi")->name, "good");
  // The same error string serves both builds; the refused build below must leave its own message
  // there.
  std::unique_ptr<CZeMuxerContext> good(ZeBuildProfile(*ZeFindCatalogueProfile(profiles, "good"), error));
  EXPECT_TRUE(good) << error;
  // Built directly, the overfull entry is refused before any encoder is made.
  std::unique_ptr<CZeMuxerContext> overfull(ZeBuildProfile(*ZeFindCatalogueProfile(profiles, "nine"), error));
  EXPECT_FALSE(overfull);
  EXPECT_NE(error.find("profile nine lists 9 video encoders"), std::string::npos) << error;
}
