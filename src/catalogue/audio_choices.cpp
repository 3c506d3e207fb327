#include "catalogue/audio_choices.h"

#include <duvizeziru/profiles/encode_context.h>

namespace {

bool isLossless(ZeCodecID codec) {
  return codec == ZE_CODEC_FLAC || codec == ZE_CODEC_ALAC || codec == ZE_CODEC_PCM_S16LE ||
         codec == ZE_CODEC_PCM_S16BE;
}

// The index of value among count entries read by entryAt; -1 when absent.
template <class EntryAt>
int indexOfValue(int count, int value, EntryAt entryAt) {
  for (int i = 0; i < count; ++i)
    if (entryAt(i) == value) return i;
  return -1;
}

template <class EntryAt>
std::string listed(int count, EntryAt entryAt) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::to_string(entryAt(i));
  return list;
}

// Sets the entry holding value with choose(index); false with the option's
// allowed values in error when the list lacks it.
template <class EntryAt, class Choose>
bool chooseListed(const char* option, int value, int count, EntryAt entryAt, Choose choose, std::string& error) {
  int index = indexOfValue(count, value, entryAt);
  if (index >= 0) {
    choose(index);
    return true;
  }
  error = std::string(option) + " " + std::to_string(value) + " is not offered by this profile; allowed: " +
          listed(count, entryAt);
  return false;
}

}  // namespace

bool ZeChooseAudioLayout(CZeEncodecContext& audio, const ZeProfileChoices& choices, std::string& error) {
  auto channelAt = [&audio](int i) { return audio.getSupportChannel(i); };
  auto rateAt = [&audio](int i) { return audio.getSupportSamplerate(i); };
  if (choices.channels != 0 &&
      !chooseListed("--channels", choices.channels, audio.getSupportChannelCount(), channelAt,
                    [&audio](int i) { audio.setUsedChannel(i); }, error))
    return false;
  return choices.sampleRate == 0 ||
         chooseListed("--sample-rate", choices.sampleRate, audio.getSupportSamplerateCount(), rateAt,
                      [&audio](int i) { audio.setUsedSamplerate(i); }, error);
}

void ZeFollowSourceSound(CZeEncodecContext& audio, const ZeSourceFacts& source) {
  if (!source.hasAudio || !isLossless(audio.getCodecID())) return;
  int rate = indexOfValue(audio.getSupportSamplerateCount(), source.sampleRate,
                          [&audio](int i) { return audio.getSupportSamplerate(i); });
  if (rate >= 0) audio.setUsedSamplerate(rate);
  // Integer sources deeper than 16 bits decode to 32-bit samples; float
  // sources come from lossy codecs and stay at the profile's depth.
  ZeSampleFormat depth = source.sampleFormat == ZE_SAMPLE_FMT_S32 ? ZE_SAMPLE_FMT_S32 : ZE_SAMPLE_FMT_S16;
  for (int i = 0; i < audio.getSupportSampleFormatCount(); ++i)
    if (audio.getSupportSampleFormat(i) == depth) audio.setUsedSampleFormat(i);
}
