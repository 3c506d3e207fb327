// The picture a player shows at a given time, for previews.
#pragma once

#include <stdint.h>

class CZeDecoder;
class CZeVideoFrame;

// Copies into out the last picture that starts no later than at + half a
// frame (100 ns units); past the end, the last picture. Moves the decoder:
// its frames continue after that picture. The library's seek lands on the
// key frame at or before a time; a file without an index lands at the time
// itself and shows pictures from the next key frame on, so this seeks
// further back until the first picture comes no later than at. Starts the
// decoder's threads after the first seek. False when no picture decodes.
bool ZePyPictureAt(CZeDecoder& decoder, int64_t at, CZeVideoFrame& out);
