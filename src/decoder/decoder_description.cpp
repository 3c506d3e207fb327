// The multi-line description of the file that hosts show to their users.
#include <duvizeziru/decoder/decoder.h>

#include <duvizeziru/core/time_units.h>

#include "core/legacy_ids.h"
#include "decoder/codec_time_base.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/wide_text_writer.h"

namespace {

// One text per host thread: it lives until that thread's next description,
// whichever decoder it asks.
thread_local ZeWChar t_description[1024];

// By the library's own sample format: planar decoders report their packed twin.
const char* sampleFormatLine(AVSampleFormat format) {
  // Converting first lets one case serve both layouts: planar and packed float both reach
  // ZE_SAMPLE_FMT_FLT.
  switch (ZeFromAVSampleFormat(format)) {
    case ZE_SAMPLE_FMT_U8: return "\tAudio Sample format: unsigned 8 bits\n";
    case ZE_SAMPLE_FMT_S16: return "\tAudio Sample format: signed 16 bits\n";
    case ZE_SAMPLE_FMT_S32: return "\tAudio Sample format: signed 32 bits\n";
    case ZE_SAMPLE_FMT_FLT: return "\tAudio Sample format: fload\n";
    case ZE_SAMPLE_FMT_DBL: return "\tAudio Sample format: double\n";
    default: return "\tAudio Sample format: unknown\n";
  }
}

}  // namespace

// Writes the video, audio and subtitle parts in that order into the thread's buffer; a kind
// without a context gets one line saying so. The caller must not free the result, and must copy it
// to keep it past its next call on the same thread.
const ZeWChar* CZeDecoder::getDecoderDescri() {
  CZeWideTextWriter writer(t_description, 1024);

  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c) {
    writer.Append("\t\tNo Video Stream Exist.");
  } else {
    // Null for a built-in decoder, so the name reads Unknown while the figures below still come
    // from the context.
    const AVCodec* codec = m_state->m_kinds[ZE_STREAM_KIND_VIDEO].codec;
    writer.Append("\t\tVideo Codec: ");
    if (codec) {
      writer.AppendCut(codec->long_name, 32);
      writer.Append("\n");
    } else {
      writer.Append("Unknown\n");
    }
    writer.Append("\tVideo Decoder Resolution: %dx%d\n", GetVideoCodecWidth(), GetVideoCodecHeight());
    writer.Append("\tVideo Display Resolution: %dx%d\n", GetVideoDisplayWidth(), GetVideoCodecHeight());
    writer.Append("\tVideo Bitrate: %dbps\n", static_cast<int>(c->bit_rate));
    ZeCodecTimeBase tb;
    // The result can be ignored: without a time base, tb keeps its num of 0 and the rate prints as
    // 0.00.
    m_state->videoCodecTimeBase(&tb);
    // A stream without a frame rate has no time base to invert.
    double rate = tb.num > 0 ? 1.0 / (static_cast<double>(tb.num) / tb.den) : 0.0;
    // Inverted in floating point, so 1001/30000 prints 29.97, where ZeCodecFrameRate would give
    // 29.
    writer.Append("\tVideo Frame Rate: %0.2f\n", rate);
    // Whole seconds, cut off: a length of 95,500,000 units prints 9.
    writer.Append("\tVideo Length: %d\n", static_cast<int>(ZeFromTimeUnits(GetVideoLength(), 1, 1, ZeRounding::TowardZero)));
  }

  {
    // Keeps a stream switch from replacing the context while it is read. The block ends before the
    // subtitle lock is taken, so this method never holds both.
    CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
    AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
    if (!a) {
      writer.Append("\tNo Audio Stream Exist.");
    } else {
      const AVCodec* codec = m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codec;
      writer.Append("\tAudio Codec: ");
      writer.Append("%s\n", codec ? codec->long_name : "Unknown");
      writer.Append("\tAudio Sample rate: %d\n", a->sample_rate);
      writer.Append("\tAudio Sample channel: %d\n", a->ch_layout.nb_channels);
      writer.Append("\tAudio Bitrate: %dbps\n", static_cast<int>(a->bit_rate));
      writer.Append("%s", sampleFormatLine(a->sample_fmt));
    }
  }

  ZeDecoderKindState& subtitle = m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE];
  // Held until the return, as the codec and the name below belong to the stream chosen now.
  CZeAutoLock lock(subtitle.codecLock);
  if (!m_state->chosenContext(ZE_STREAM_KIND_SUBTITLE)) {
    writer.Append("\tNo Subp Stream Exist.");
  } else if (subtitle.codec) {
    writer.Append("\tSubp Codec: %s\n", subtitle.codec->long_name);
  } else {
    // A chosen stream without an FFmpeg decoder is named by what the input keeps for it.
    const std::string& name = m_state->m_input->CodecName(subtitle.fileIndex);
    writer.Append("\tSubp Codec: ");
    if (name.empty())
      writer.Append("Unknown\n");
    else
      writer.AppendCut(name.c_str(), 32);
  }
  return t_description;
}
