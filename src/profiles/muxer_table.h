// The fixed facts of each ZeMuxerID: file extension and display name.
#pragma once

#include <duvizeziru/profiles/muxer_id.h>

// Null for values outside the table.
const ZeWChar* ZeMuxerExtensionOf(ZeMuxerID muxer);
const ZeWChar* ZeMuxerNameOf(ZeMuxerID muxer);
