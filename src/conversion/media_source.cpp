/*
 * Turns a path into an open decoder, settles which audio stream to use and gathers the picture and
 * sound facts of the source. ZeOpenSource asks ZeUnreadableReason first, so a file system error is
 * reported in words before a decoder is built. The caller owns the decoder returned; a null one
 * comes with error filled in. ZeChooseMainAudio may switch the decoder's audio stream.
 */
#include <duvizeziru/conversion/media_source.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>

std::unique_ptr<CZeDecoder> ZeOpenSource(const std::string& path, std::string& error,
                                         const ZeTitleChoice& choice) {
  std::string why = ZeUnreadableReason(path);
  if (!why.empty()) {
    error = "cannot read '" + path + "': " + why;
    return nullptr;
  }
  std::u16string wide = ZePathToUtf16(path);
  std::unique_ptr<CZeDecoder> decoder(new CZeDecoder(wide.c_str(), choice));
  if (decoder->getLastError() == 0 && decoder->IsvalidateMediaFile()) return decoder;
  std::string failure = decoder->GetOpenFailure();
  error = "cannot read '" + path + "': " +
          (failure.empty() ? std::string("the file is damaged or not a media file") : failure);
  return nullptr;
}

std::string ZeUnreadableReason(const std::string& path) {
  struct stat st;
  bool found = stat(path.c_str(), &st) == 0;
  if (found && S_ISDIR(st.st_mode))
    return ZeIsDiscPath(path) ? "" : "it is a folder, not a file (nor a DVD-Video folder)";
  // A pipe is read once, by the decoder: opening it here as well would let
  // its writer start and then see the reader go.
  if (found && S_ISFIFO(st.st_mode)) {
    if (access(path.c_str(), R_OK) == 0) return "";
  } else {
    // O_NONBLOCK keeps the open from waiting on a special file; the descriptor is closed at once,
    // as only the success of opening matters.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
      return "";
    }
  }
  // errno still belongs to the access or open that just failed, since both successes have returned
  // by now.
  std::string reason = strerror(errno);
  if (!reason.empty()) reason[0] = static_cast<char>(tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

bool ZeChooseMainAudio(CZeDecoder& d) {
  const int count = d.GetAudioStreamCount();
  // One stream leaves nothing to choose; whether it gives sound shows in the
  // conversion.
  if (count == 1) return d.GetAudioStreamIndex() == 0;
  // Streams the container marks default first, each group in file order.
  std::vector<int> order;
  // With three streams and only stream 1 marked, the order is 1, 0, 2; with no streams it stays
  // empty and the result is false.
  for (bool marked : {true, false})
    for (int i = 0; i < count; ++i)
      if (d.IsStreamDefault(ZE_STREAM_KIND_AUDIO, i) == marked) order.push_back(i);
  for (int i : order) {
    if (!d.StreamHasPackets(ZE_STREAM_KIND_AUDIO, i)) continue;
    // A stream already selected is not set again, and one the decoder refuses gives way to the
    // next candidate.
    if (d.GetAudioStreamIndex() == i || d.SetAudioStreamIndex(i)) return true;
  }
  return false;
}

ZeSourceFacts ZeReadSourceFacts(CZeDecoder& d) {
  ZeSourceFacts f;
  f.hasVideo = d.VideoStreamValidate();
  if (f.hasVideo) {
    f.displayWidth = d.GetVideoDisplayWidth();
    f.height = d.GetVideoDisplayHeight();
    f.width = d.GetVideoCodecWidth();
    d.GetVideoPixelAspect(&f.pixelAspectNum, &f.pixelAspectDen);
    double duration = ZeTimeUnitsToSeconds(d.GetVideoFrameDuration());
    // A known frame duration wins: 0.04 s gives 25 frames per second.
    f.frameRate = duration > 0 ? 1.0 / duration : d.GetVideoFrameRate();
  }
  f.hasAudio = d.AudioStreamValidate();
  if (f.hasAudio) {
    f.sampleRate = d.GetAudioSampleRate();
    f.channels = d.GetAudioSampleChannel();
    f.sampleFormat = d.GetAudioSampleFormat();
  }
  return f;
}
