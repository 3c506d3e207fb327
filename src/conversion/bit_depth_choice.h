// How many bits per sample a conversion's video is encoded with.
#pragma once

#include <string>

class CZeDecoder;
class CZeMuxerContext;

// The bits per sample of the decoder's chosen video stream as it is coded
// (10 for 10-bit HEVC); 8 when unknown or without video.
int ZeSourceBitDepth(CZeDecoder& decoder);

// --bit-depth asked (0 when not given) for profile's video encoder and a
// source of sourceBits: 10 when asked, or by default when the source has
// more than 8 bits and the codec is HEVC, VP9 or AV1 (few players take
// 10-bit H.264, which is written only when asked); 8 otherwise. False with
// error when the depth asked is not 8 or 10, or the codec has no 10 bits.
bool ZeChooseBitDepth(int asked, const CZeMuxerContext& profile, int sourceBits, int& bits,
                      std::string& error);
