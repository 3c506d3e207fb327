// Making, running and asking a decoder through flat functions.
#include <duvizeziru/api/decoder_host_api.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include <duvizeziru/api/last_error.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "api/null_safe.h"
#include "api/thread_texts.h"

namespace {

using Decoder = IZeDecoderInterface;

// Why the file at path cannot even be tried; empty when it can.
std::string UnreadableReason(const char* path) {
  // A folder passes only when ZeIsDiscPath accepts it, as a disc can be opened from its folder;
  // other folders get a plain reason here.
  struct stat facts;
  // errno is read at once, before another call can change it.
  if (stat(path, &facts) != 0) return strerror(errno);
  if (S_ISDIR(facts.st_mode) && !ZeIsDiscPath(path)) return "it is a folder";
  return std::string();
}

// The decoder's own reason comes first. Its error number only chooses between two general texts
// when it gave none.
std::string OpenFailure(const std::string& path, const CZeDecoder& decoder) {
  std::string why = decoder.GetOpenFailure();
  if (why.empty())
    why = decoder.getLastError() == 4 ? "its stream information cannot be read"
                                      : "it is damaged, not a media file, or has no stream that decodes";
  return "cannot open '" + path + "': " + why;
}

}  // namespace

Decoder* ZeCreateDecoder(const char* utf8Path) { return ZeCreateDecoderTitle(utf8Path, 0); }

// Gives a decoder the host must end with ZeDestroyDecoder, or null with the reason in the thread's
// last error. Steps run from cheap to costly: the path, the file's facts, then the decoder itself.
Decoder* ZeCreateDecoderTitle(const char* utf8Path, int32_t title) {
  ZeClearLastError();
  if (!utf8Path || !*utf8Path) {
    ZeSetLastError("no path given");
    return nullptr;
  }
  // Asked before a decoder is made, so a missing file is told with the system's reason and not a
  // general one.
  std::string why = UnreadableReason(utf8Path);
  if (!why.empty()) {
    ZeSetLastError("cannot read '" + std::string(utf8Path) + "': " + why);
    return nullptr;
  }
  std::u16string wide = ZePathToUtf16(utf8Path);
  ZeTitleChoice choice;
  choice.title = title;
  CZeDecoder* decoder = new (std::nothrow) CZeDecoder(wide.c_str(), choice);
  if (!decoder) {
    ZeSetLastError("out of memory");
    return nullptr;
  }
  // A constructor returns no status, so success is read afterwards: no error number and a valid
  // media file are both needed.
  if (decoder->getLastError() == 0 && decoder->IsvalidateMediaFile()) return decoder;
  // The message must be built before the delete, since it asks the decoder for its reason.
  ZeSetLastError(OpenFailure(utf8Path, *decoder));
  delete decoder;
  return nullptr;
}

void ZeDestroyDecoder(Decoder* d) { delete d; }

// 0 means a start that failed or a null handle.
int32_t ZeStartDecoder(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->StartDecoder() ? 1 : 0; });
}

// The same seek as ZeSeekMediaFile, but it tells whether it worked.
int32_t ZeSeekDecoder(int64_t t, Decoder* d) {
  return ZeForwardOrDefault(d, 0, [=](Decoder* x) { return x->SeekMediaFile(t) ? 1 : 0; });
}

int32_t ZeAudioStreamValidate(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->AudioStreamValidate() ? 1 : 0; });
}
int32_t ZeSubtitleStreamValidate(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->SubtitleStreamValidate() ? 1 : 0; });
}
int32_t ZeGetVideoCodecWidth(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoCodecWidth(); });
}
int32_t ZeGetVideoCodecHeight(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoCodecHeight(); });
}
// A null handle gives 0.0, so check the rate before dividing by it.
double ZeGetVideoFrameRate(Decoder* d) {
  return ZeForwardOrDefault(d, 0.0, [](Decoder* x) { return x->GetVideoFrameRate(); });
}
// The default and the result are both made int64_t, which on some platforms is long and so a
// different type from long long.
int64_t ZeGetVideoFrameDuration(Decoder* d) {
  return ZeForwardOrDefault(d, int64_t(0),
                            [](Decoder* x) { return int64_t(x->GetVideoFrameDuration()); });
}
int64_t ZeGetVideoLength(Decoder* d) {
  return ZeForwardOrDefault(d, int64_t(0), [](Decoder* x) { return int64_t(x->GetVideoLength()); });
}
int32_t ZeGetAudioSampleRate(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetAudioSampleRate(); });
}
int32_t ZeGetAudioSampleChannel(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetAudioSampleChannel(); });
}
// A null handle gives the named no-format value rather than a bare 0.
ZeSampleFormat ZeGetAudioSampleFormat(Decoder* d) {
  return ZeForwardOrDefault(d, ZE_SAMPLE_FMT_NONE, [](Decoder* x) { return x->GetAudioSampleFormat(); });
}
int64_t ZeGetAudioLength(Decoder* d) {
  return ZeForwardOrDefault(d, int64_t(0), [](Decoder* x) { return int64_t(x->GetAudioLength()); });
}
