// Inputs the fuzz targets once found a fault with (fuzz/regressions/), run
// through the same entry points in the ordinary test build.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/subtitle_palette.h"
#include "robustness/robustness_support.h"

namespace {

std::string RegressionDir(const std::string& target) {
  return std::string(ZE_TEST_DATA_DIR) + "/../../fuzz/regressions/" + target;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d))
      if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
    closedir(d);
  }
  return files;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each file once hung the decoder or crashed it.
TEST(FuzzRegression, MediaFilesDecodeToTheirEnd) {
  std::vector<std::string> files = FilesIn(RegressionDir("media_file"));
  ASSERT_FALSE(files.empty());
  ZeHangWatch watch;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    watch.Start("decoding " + file, std::chrono::seconds(60));
    std::u16string path = ZeWidePath(file);
    CZeDecoder decoder(path.c_str());
    if (decoder.getLastError() == 0) {
      decoder.StartDecoder();
      ZeDrainDecoder(decoder);
      EXPECT_EQ(decoder.GetNextVideoFrame(), nullptr);
    }
    watch.Stop();
  }
}

// Control sequences whose links point back once made the search go round
// for ever.
TEST(FuzzRegression, SpuPacketsEndTheColourMapSearch) {
  std::vector<std::string> files = FilesIn(RegressionDir("decoder_packet_parsing"));
  ASSERT_FALSE(files.empty());
  ZeHangWatch watch;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> packet = ReadAll(file);
    int colormap[4] = {-1, -1, -1, -1};
    watch.Start("colour-map search in " + file, std::chrono::seconds(10));
    bool found = ZeFindSpuColormap(packet.data(), static_cast<int>(packet.size()), colormap);
    watch.Stop();
    if (found) {
      for (int index : colormap) {
        EXPECT_TRUE(index >= 0 && index <= 15);
      }
    }
  }
}

}  // namespace
