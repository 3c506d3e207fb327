// The fixed facts of each ZeCodecID: display name, container tag and the
// libavcodec 53 identifier of its encoder.
#pragma once

#include <duvizeziru/profiles/codec_id.h>

// "None" for values outside the table (and for 26 to 38, which have no name).
const ZeWChar* ZeCodecNameOf(ZeCodecID codec);
// 0 for values outside the table.
uint32_t ZeCodecTagOf(ZeCodecID codec);
// 0 for values outside the table.
int ZeCodecInterlIDOf(ZeCodecID codec);
