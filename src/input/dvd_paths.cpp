// Which paths name a DVD-Video disc, and what libdvdread is given for each.
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "input/dvd_disc.h"

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One character is kept, so "/" stays "/". Without the trimming, "/media/D/VIDEO_TS/" would have
// an empty last component and the name tests below would miss it.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string lastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare name gives "." and an entry directly under the root gives "/", so the result is never an
// empty string.
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool endsWithNoCase(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// Discs are written in upper case; copies made on other systems may not be.
bool hasVideoTsFolder(const std::string& folder) {
  return isDirectory(folder + "/VIDEO_TS") || isDirectory(folder + "/video_ts");
}

}  // namespace

std::string ZeDvdReaderRoot(const std::string& given) {
  std::string path = withoutTrailingSlashes(given);
  if (path.empty()) return "";
  if (isRegularFile(path)) {
    // Two components go, the file and its folder: "/media/D/VIDEO_TS/VIDEO_TS.IFO" gives
    // "/media/D".
    if (strcasecmp(lastComponent(path).c_str(), "VIDEO_TS.IFO") == 0) return parentOf(parentOf(path));
    return endsWithNoCase(path, ".iso") ? path : "";
  }
  // A path that stat cannot reach also ends here, and ZeIsDiscPath takes the empty result as no
  // disc.
  if (!isDirectory(path)) return "";
  // The folder's own name is tested first, so naming VIDEO_TS itself gives the folder that holds
  // it.
  if (strcasecmp(lastComponent(path).c_str(), "VIDEO_TS") == 0) return parentOf(path);
  return hasVideoTsFolder(path) ? path : "";
}

bool ZeIsDiscPath(const std::string& path) { return !ZeDvdReaderRoot(path).empty(); }
