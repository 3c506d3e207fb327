/*
 * Provides version strings for the library, fixed when it is built, and for the FFmpeg libraries,
 * asked for at run time.
 */
#include <duvizeziru/core/version.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg packs a version with the major number above bit 16, the minor in the next byte and the
// micro in the lowest: 0x3C1F66 reads as 60.31.102.
std::string libraryVersion(const char* name, unsigned version) {
  return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
         std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

// The versions of the libraries loaded, which may differ from the headers
// the library was built with.
std::string describeFFmpeg() {
  return std::string("FFmpeg ") + av_version_info() + " (" +
         libraryVersion("libavformat", avformat_version()) + ", " +
         libraryVersion("libavcodec", avcodec_version()) + ", " +
         libraryVersion("libavutil", avutil_version()) + ", " +
         libraryVersion("libswscale", swscale_version()) + ", " +
         libraryVersion("libswresample", swresample_version()) + ")";
}

}  // namespace

extern "C" const char* ZeGetVersionString(void) { return DUVIZEZIRU_VERSION_STRING; }

extern "C" const char* ZeGetFFmpegVersionString(void) {
  // Built on the first call and kept as a static, so the returned pointer outlives the call and
  // belongs to the library; callers must not free it.
  static const std::string text = describeFFmpeg();
  return text.c_str();
}
