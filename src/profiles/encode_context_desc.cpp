// CZeEncodecContext::getCodecDesci: the text describing a context's choice.
#include <duvizeziru/profiles/encode_context.h>

#include <duvizeziru/core/text.h>

namespace {

constexpr size_t kDescriptionUnits = 1024;

// Hosts hold on to the returned pointer until their next call, on any
// context, so the text lives in one buffer per host thread.
thread_local ZeWChar t_description[kDescriptionUnits];

// Appends into the thread's buffer, cutting at its end; no allocation.
class CZeDescriptionText {
public:
  CZeDescriptionText() { t_description[0] = 0; }
  CZeDescriptionText& operator<<(const ZeWChar* text) {
    if (text) m_length += ZeWStrCopy(t_description + m_length, kDescriptionUnits - m_length, text);
    return *this;
  }
  const ZeWChar* text() const { return t_description; }

private:
  size_t m_length = 0;
};

}  // namespace

// A list without a chosen entry contributes an empty name.
const ZeWChar* CZeEncodecContext::getCodecDesci() const {
  CZeDescriptionText text;
  if (m_codec != ZE_CODEC_NONE && m_codec < ZE_CODEC_FIRST_AUDIO) {
    text << u"Video Codec:" << getCodecName()
         << u"\n\tResolution:" << getSupportResolutionName(m_resolutions.chosen)
         << u"\n\tFramerate:" << getSupportFrameRateName(m_framerates.chosen)
         << u"\n\tBitrate:" << getSupportBitrateName(m_bitrates.chosen);
  } else if (m_codec >= ZE_CODEC_FIRST_SUBTITLE) {
    text << u"Subp Codec:" << getCodecName();
  } else {
    text << u"Audio Codec:" << getCodecName()
         << u"\n\tSamplerate:" << getSupportSamplerateName(m_samplerates.chosen)
         << u"\n\tChannel:\n" << getSupportChannelName(m_channels.chosen)
         << u"\n\tBitrate:" << getSupportBitrateName(m_bitrates.chosen);
  }
  return text.text();
}
