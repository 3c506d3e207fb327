// Writes the media seeds no committed fixture holds, into the folder named
// by its argument: program streams with DVD subtitles, LPCM and DTS, and one
// with an audio track that holds nothing. The ffmpeg CLI encodes the
// pictures and sound; our generators make what it cannot.
#include <stdio.h>

#include <string>

#include "support/dvd_subtitles.h"
#include "support/empty_track_vob.h"
#include "support/test_paths.h"

namespace {

const char kPicture[] = "-f lavfi -i testsrc=size=176x144:rate=25:duration=1 ";
const char kTone[] = "-f lavfi -i sine=frequency=660:sample_rate=48000:duration=1 ";

bool ffmpeg(const std::string& arguments) {
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y " + arguments, &status);
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // A VobSub pair: the .sub is itself a program stream of subpictures.
  ok = ZeWriteVobSub(dir + "/dvd_subtitles", {{0.1, 0.6}, {0.7, -1.0, 20}}) && ok;
  ok = ffmpeg(std::string(kPicture) + "-i '" + dir + "/dvd_subtitles.idx' -map 0:v -map 1:s " +
              "-c:v mpeg2video -c:s copy -f vob '" + dir + "/dvd_subtitles.vob'") && ok;
  ok = ffmpeg(std::string(kPicture) + kTone + "-c:v mpeg2video -c:a pcm_dvd -f vob '" + dir +
              "/lpcm.vob'") && ok;
  ok = ffmpeg(std::string(kPicture) + kTone + "-c:v mpeg2video -c:a dca -strict -2 -f vob '" +
              dir + "/dts.vob'") && ok;
  ok = ZeMakeVobWithEmptyTrack(dir + "/empty_track.vob") && ok;
  remove((dir + "/empty_track.vob.plain.vob").c_str());
  if (!ok) fprintf(stderr, "%s: some seeds could not be made\n", argv[0]);
  return ok ? 0 : 1;
}
