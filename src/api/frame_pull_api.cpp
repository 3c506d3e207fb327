// Pulling frames with a time limit through flat functions.
#include <duvizeziru/api/decoder_host_api.h>

#include <duvizeziru/decoder/decoder.h>

namespace {

// Every decoder a C host can hold is a CZeDecoder (ZeCreateDecoder,
// ZeDecoderClone); a host's own implementation of the interface gets the
// interface's untimed getters.
CZeDecoder* Timed(IZeDecoderInterface* d) { return dynamic_cast<CZeDecoder*>(d); }

// The two ways to get a frame come in as member pointers, so one body serves video, audio and
// subtitles. The time limit reaches only a CZeDecoder; with another implementation timeoutMs has
// no effect.
template <class TFrame>
TFrame* Pull(IZeDecoderInterface* d, int32_t timeoutMs, TFrame* (CZeDecoder::*wait)(int),
             TFrame* (IZeDecoderInterface::*untimed)()) {
  if (!d) return nullptr;
  CZeDecoder* decoder = Timed(d);
  return decoder ? (decoder->*wait)(timeoutMs) : (d->*untimed)();
}

// A null decoder counts as finished, so a loop that pulls until the end stops. For an
// implementation other than CZeDecoder the answer is the opposite of its validate call: a stream
// that validates is reported as not finished.
int32_t Finished(IZeDecoderInterface* d, bool (CZeDecoder::*finished)(),
                 bool (IZeDecoderInterface::*chosen)()) {
  if (!d) return 1;
  CZeDecoder* decoder = Timed(d);
  return (decoder ? (decoder->*finished)() : !(d->*chosen)()) ? 1 : 0;
}

// Only a CZeDecoder can be asked this; null and other implementations give 0.
int32_t HeldUpBy(IZeDecoderInterface* d, ZeStreamKind kind) {
  CZeDecoder* decoder = d ? Timed(d) : nullptr;
  return decoder && decoder->IsReadingHeldUpBy(kind) ? 1 : 0;
}

}  // namespace

// Null also comes back for a null decoder; ZeIsVideoFinished then gives 1, which tells the host to
// stop pulling.
CZeVideoFrame* ZePullVideoFrame(int32_t timeoutMs, IZeDecoderInterface* d) {
  return Pull(d, timeoutMs, &CZeDecoder::WaitNextVideoFrame, &IZeDecoderInterface::GetNextVideoFrame);
}

CZeAudioFrame* ZePullAudioFrame(int32_t timeoutMs, IZeDecoderInterface* d) {
  return Pull(d, timeoutMs, &CZeDecoder::WaitNextAudioFrame, &IZeDecoderInterface::GetNextAudioFrame);
}

CZeSubtitleFrame* ZePullSubtitleFrame(int32_t timeoutMs, IZeDecoderInterface* d) {
  return Pull(d, timeoutMs, &CZeDecoder::WaitNextSubtitleFrame,
              &IZeDecoderInterface::GetNextSubtitleFrame);
}

int32_t ZeIsVideoFinished(IZeDecoderInterface* d) {
  return Finished(d, &CZeDecoder::IsVideoFinished, &IZeDecoderInterface::VideoStreamValidate);
}

int32_t ZeIsAudioFinished(IZeDecoderInterface* d) {
  return Finished(d, &CZeDecoder::IsAudioFinished, &IZeDecoderInterface::AudioStreamValidate);
}

int32_t ZeIsSubtitleFinished(IZeDecoderInterface* d) {
  return Finished(d, &CZeDecoder::IsSubtitleFinished, &IZeDecoderInterface::SubtitleStreamValidate);
}

// The three functions differ only in the stream kind they ask about.
int32_t ZeIsReadingHeldUpByVideo(IZeDecoderInterface* d) { return HeldUpBy(d, ZE_STREAM_KIND_VIDEO); }
int32_t ZeIsReadingHeldUpByAudio(IZeDecoderInterface* d) { return HeldUpBy(d, ZE_STREAM_KIND_AUDIO); }
int32_t ZeIsReadingHeldUpBySubtitle(IZeDecoderInterface* d) {
  return HeldUpBy(d, ZE_STREAM_KIND_SUBTITLE);
}
