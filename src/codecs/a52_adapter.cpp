/*
 * Decodes AC-3 audio through liba52 behind C entry points that take an AVCodecContext. The entry
 * points fetch the adapter from the context and pass the call on. For each frame SyncInfo has to
 * come first, as it reads the header into m_flags; StartFrame then opens the frame and returns the
 * row that gives its channel order, and DecodeBlock decodes it block by block.
 */
#include "codecs/a52_adapter.h"

#include <duvizeziru/codecs/a52_codec.h>

#include "codecs/builtin_codec.h"
#include "core/legacy_ids.h"

namespace {

using namespace ze_channel_roles;

// liba52 gives the LFE group first, then the coded channels in the stream's
// order (left, centre, right, surrounds). Mono sits in the fifth channel.
const ZeChannelRow kA52Rows[] = {
    {A52_CHANNEL, 2, {0, 1}, {L, R}},
    {A52_STEREO, 2, {0, 1}, {L, R}},
    {A52_DOLBY, 2, {0, 1}, {L, R}},
    {A52_MONO, 5, {-1, -1, -1, -1, 0}, {U, U, U, U, C}},
    {A52_3F, 5, {0, 2, -1, -1, 1}, {L, R, U, U, C}},
    {A52_2F2R, 4, {0, 1, 2, 3}, {L, R, LS, RS}},
    {A52_3F2R, 5, {0, 1, 2, 3, 4}, {L, C, R, LS, RS}},
    {A52_MONO | A52_LFE, 6, {-1, -1, -1, -1, 1, 0}, {U, U, U, U, C, LFE}},
    {A52_CHANNEL | A52_LFE, 6, {1, 2, -1, -1, -1, 0}, {L, R, U, U, U, LFE}},
    {A52_STEREO | A52_LFE, 6, {1, 2, -1, -1, -1, 0}, {L, R, U, U, U, LFE}},
    {A52_DOLBY | A52_LFE, 6, {1, 2, -1, -1, -1, 0}, {L, R, U, U, U, LFE}},
    {A52_3F | A52_LFE, 6, {1, 3, -1, -1, 2, 0}, {L, R, U, U, C, LFE}},
    {A52_2F2R | A52_LFE, 6, {1, 2, 3, 4, -1, 0}, {L, R, LS, RS, U, LFE}},
    {A52_3F2R | A52_LFE, 6, {1, 3, 4, 5, 2, 0}, {L, R, LS, RS, C, LFE}},
};
constexpr int kA52RowCount = sizeof(kA52Rows) / sizeof(kA52Rows[0]);

// Drops A52_ADJUST_LEVEL and other extra bits, which would keep a mode from equalling a table key.
int OutputMode(int flags) { return flags & (A52_CHANNEL_MASK | A52_LFE); }

// The layout to ask liba52 for: the stream's own when the table has it,
// otherwise (one rear channel) its stereo down-mix, keeping the LFE.
int RequestedFlags(int streamFlags) {
  int mode = OutputMode(streamFlags);
  if (!ZeFindChannelRow(kA52Rows, kA52RowCount, mode)) {
    mode = A52_STEREO | (mode & A52_LFE);
  }
  return mode | A52_ADJUST_LEVEL;
}

}  // namespace

CZeA52Codec::CZeA52Codec() : CZeSyncAudioCodec(A52_ADJUST_LEVEL) { m_state = a52_init(0); }

CZeA52Codec::~CZeA52Codec() {
  if (m_state) a52_free(m_state);
}

bool CZeA52Codec::Accepts(AVCodecID id) { return id == ZeToAVCodecID(ZE_LEGACY_CODEC_AC3); }

// Returns the frame's length in bytes, or 0 where m_frame does not start with a valid header.
int CZeA52Codec::SyncInfo() { return a52_syncinfo(m_frame, &m_flags, &m_sampleRate, &m_bitRate); }

const ZeChannelRow* CZeA52Codec::StartFrame() {
  int flags = RequestedFlags(m_flags);
  m_flags |= A52_ADJUST_LEVEL;
  sample_t level = 1.0f;
  // Floats from 256 to 512 step by 1/32768, so level 1 around a bias of 384 makes one float step
  // one 16-bit step: 0.5 arrives as 384.5, 16384 steps up. The call must precede a52_dynrng,
  // because it turns compression on again for each frame.
  if (a52_frame(m_state, m_frame, &flags, &level, 384.0f) != 0) {
    LogMessage(ZE_LOG_WARNING, "Failed to decode a52 frame.");
    return nullptr;
  }
  // Dynamic range compression off: the samples stay as coded.
  a52_dynrng(m_state, nullptr, nullptr);
  // Looked up by flags, not by the request, since a52_frame writes back the mode it really
  // delivers.
  const ZeChannelRow* row = ZeFindChannelRow(kA52Rows, kA52RowCount, OutputMode(flags));
  if (!row) LogMessage(ZE_LOG_WARNING, "Failed to decode a52 frame.");
  return row;
}

// One call yields 256 samples per channel; an AC-3 frame has six such blocks.
bool CZeA52Codec::DecodeBlock() {
  if (a52_block(m_state) == 0) return true;
  LogMessage(ZE_LOG_WARNING, "Failed to decode a52 frame.");
  return false;
}

ZE_EXTERN_C_BEGIN

int ZeOpenA52Codec(AVCodecContext* context) { return ZeOpenBuiltinCodec<CZeA52Codec>(context); }

int ZeDecodeA52Codec(AVCodecContext* context, short* samples, int* size, AVPacket* packet) {
  CZeA52Codec* adapter = ZeBuiltinAdapter<CZeA52Codec>(context);
  if (!adapter || !samples || !size) return -1;
  return adapter->Decode(context, samples, size, packet);
}

int ZeFlushA52Codec(AVCodecContext* context) {
  CZeA52Codec* adapter = ZeBuiltinAdapter<CZeA52Codec>(context);
  if (adapter) adapter->Flush();
  return 0;
}

int ZeCloseA52Codec(AVCodecContext* context) { return ZeCloseBuiltinCodec<CZeA52Codec>(context); }

ZE_EXTERN_C_END
