#include "codecs/dts_adapter.h"

#include <duvizeziru/codecs/dts_codec.h>

#include "codecs/builtin_codec.h"
#include "core/legacy_ids.h"

namespace {

using namespace ze_channel_roles;

// libdca gives its groups centre, left, right, left surround, right
// surround, LFE, leaving out the channels the stream lacks. The outputs are
// those of the AC-3 decoder: six channels L R Ls Rs C LFE, three-front
// streams L R - - C, five channels L C R Ls Rs, mono in the fifth channel.
const ZeChannelRow kDtsRows[] = {
    {DCA_CHANNEL, 2, {0, 1}, {L, R}},
    {DCA_STEREO, 2, {0, 1}, {L, R}},
    {DCA_DOLBY, 2, {0, 1}, {L, R}},
    {DCA_MONO, 5, {-1, -1, -1, -1, 0}, {U, U, U, U, C}},
    {DCA_3F, 5, {1, 2, -1, -1, 0}, {L, R, U, U, C}},
    {DCA_2F2R, 4, {0, 1, 2, 3}, {L, R, LS, RS}},
    {DCA_3F2R, 5, {1, 0, 2, 3, 4}, {L, C, R, LS, RS}},
    {DCA_MONO | DCA_LFE, 6, {-1, -1, -1, -1, 0, 1}, {U, U, U, U, C, LFE}},
    {DCA_CHANNEL | DCA_LFE, 6, {0, 1, -1, -1, -1, 2}, {L, R, U, U, U, LFE}},
    {DCA_STEREO | DCA_LFE, 6, {0, 1, -1, -1, -1, 2}, {L, R, U, U, U, LFE}},
    {DCA_DOLBY | DCA_LFE, 6, {0, 1, -1, -1, -1, 2}, {L, R, U, U, U, LFE}},
    {DCA_3F | DCA_LFE, 6, {1, 2, -1, -1, 0, 3}, {L, R, U, U, C, LFE}},
    {DCA_2F2R | DCA_LFE, 6, {0, 1, 2, 3, -1, 4}, {L, R, LS, RS, U, LFE}},
    {DCA_3F2R | DCA_LFE, 6, {1, 2, 3, 4, 0, 5}, {L, R, LS, RS, C, LFE}},
};
constexpr int kDtsRowCount = sizeof(kDtsRows) / sizeof(kDtsRows[0]);

int OutputMode(int flags) { return flags & ~DCA_ADJUST_LEVEL; }

// The stream's own layout when the table has it; otherwise (sum/difference
// stereo, one rear channel, four front) libdca's stereo down-mix, with LFE.
int RequestedFlags(int streamFlags) {
  int mode = OutputMode(streamFlags);
  if (!ZeFindChannelRow(kDtsRows, kDtsRowCount, mode)) {
    mode = DCA_STEREO | (mode & DCA_LFE);
  }
  return mode | DCA_ADJUST_LEVEL;
}

}  // namespace

CZeDTSCodec::CZeDTSCodec() : CZeSyncAudioCodec(0) { m_state = dca_init(0); }

CZeDTSCodec::~CZeDTSCodec() {
  if (m_state) dca_free(m_state);
}

bool CZeDTSCodec::Accepts(AVCodecID id) { return id == ZeToAVCodecID(ZE_LEGACY_CODEC_DTS); }

int CZeDTSCodec::SyncInfo() {
  return dca_syncinfo(m_state, m_frame, &m_flags, &m_sampleRate, &m_bitRate, &m_frameLength);
}

const ZeChannelRow* CZeDTSCodec::StartFrame() {
  int flags = RequestedFlags(m_flags);
  m_flags |= DCA_ADJUST_LEVEL;
  level_t level = m_level;
  if (dca_frame(m_state, m_frame, &flags, &level, 384.0f) != 0) return nullptr;
  // Dynamic range compression off: the samples stay as coded.
  dca_dynrng(m_state, nullptr, nullptr);
  return ZeFindChannelRow(kDtsRows, kDtsRowCount, OutputMode(flags));
}

ZE_EXTERN_C_BEGIN

int ZeOpenDTSCodec(AVCodecContext* context) { return ZeOpenBuiltinCodec<CZeDTSCodec>(context); }

int ZeDecodeDTSCodec(AVCodecContext* context, short* samples, int* size, AVPacket* packet) {
  CZeDTSCodec* adapter = ZeBuiltinAdapter<CZeDTSCodec>(context);
  if (!adapter || !samples || !size) return -1;
  return adapter->Decode(context, samples, size, packet);
}

int ZeFlushDTSCodec(AVCodecContext* context) {
  CZeDTSCodec* adapter = ZeBuiltinAdapter<CZeDTSCodec>(context);
  if (adapter) adapter->Flush();
  return 0;
}

int ZeCloseDTSCodec(AVCodecContext* context) {
  return ZeCloseBuiltinCodec<CZeDTSCodec>(context);
}

ZE_EXTERN_C_END
