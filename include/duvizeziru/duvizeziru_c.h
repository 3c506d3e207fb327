// Everything a C host (or a C++ host that keeps to flat functions) needs:
// include this one header. It compiles as C11 and as C++ and declares only
// flat functions, fixed-width types and opaque handles; the classes stay in
// <duvizeziru/duvizeziru.h>.
//
// Handles: IZeDecoderInterface* (a decoder), CZeVideoFrame*, CZeAudioFrame*,
// CZeSubtitleFrame* (frames), CZeMuxerContext* and CZeEncodecContext*
// (profiles; the older profile functions take the same pointers as void*).
// Failures: functions that can fail for a reason say so and leave it in
// ZeGetLastErrorUtf8.
// Texts: ZeWChar is a UTF-16 unit; functions named ...Utf8 give UTF-8.
// Times: 100 ns units (ZE_TIME_UNITS_PER_SECOND).
#pragma once

#include <duvizeziru/core/export.h>
#include <duvizeziru/core/types.h>
#include <duvizeziru/core/version.h>
#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/log.h>
#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>
#include <duvizeziru/frames/picture.h>
#include <duvizeziru/frames/pix_format_info.h>
#include <duvizeziru/frames/resample_context.h>
#include <duvizeziru/api/availability.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/api/decoder_api.h>
#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/api/last_error.h>
#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/title_api.h>
#include <duvizeziru/api/decoder_text_api.h>
#include <duvizeziru/decoder/packet_queue_bounds.h>
#include <duvizeziru/conversion/conversion_c.h>
#include <duvizeziru/catalogue/catalogue_c.h>
