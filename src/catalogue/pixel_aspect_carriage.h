// Which outputs record the pixel shape of their pictures, so that a
// converter can keep a source's own non-square pixels instead of scaling
// them square.
#pragma once

#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

// True when a container with this video codec writes a width x height
// picture of pixels num:den (reduced) so that players show it at the
// display aspect those give, exactly.
bool ZeOutputCarriesPixelAspect(ZeMuxerID container, ZeCodecID codec, int width, int height, int num,
                                int den);
