// A picture record: where the planes of one picture lie and how far apart
// their rows are, plus the copies, fills, crops and centred copies the frames
// build on. The record never owns its planes. Usable from C.
#pragma once

#include <duvizeziru/core/pix_format.h>

typedef struct ZePicture ZePicture;

// Four plane pointers and four line sizes (bytes from the start of one row of
// a plane to the start of the next; may be negative for bottom-up pictures).
// Unused planes are null with line size 0.
struct ZePicture {
  unsigned char* data[4];
  int linesize[4];
};

// The crop and centred copy take their sizes by reference in C++; a C host
// passes pointers to the same ints, which is the same call.
#ifdef __cplusplus
#define ZE_CONST_INT_REF const int&
#else
#define ZE_CONST_INT_REF const int*
#endif

ZE_EXTERN_C_BEGIN

// Copies the record (pointers and line sizes), not the pixels. Does nothing
// when either pointer is null.
ZE_EXPORT void ZeCopyAVPicture(ZePicture* destination, const ZePicture* source);

// Paints a YUV picture black: every row of planes 0 and 3 becomes 0 bytes and
// every row of planes 1 and 2 becomes 128 bytes, over the whole line size.
// Does nothing unless color is 0 and the format is YUV. width is not read.
ZE_EXPORT void ZeFillPictureColor(ZePicture* picture, ZePixFormat format, int width, int height,
                                  int color);

// Copies the rectangle (left, top, width, height) of source into the top-left
// corner of destination, which must already be laid out for width x height
// in the same format. Returns false, copying nothing, for a negative value,
// a null picture or a rectangle below sourceHeight. Rows never run past
// either picture's line size. sourceWidth is not read. Any thread; the
// caller serialises access to the pictures.
ZE_EXPORT bool ZeCropAVPicture(ZePicture* destination, const ZePicture* source, ZePixFormat format,
                               ZE_CONST_INT_REF sourceWidth, ZE_CONST_INT_REF sourceHeight,
                               ZE_CONST_INT_REF left, ZE_CONST_INT_REF top, ZE_CONST_INT_REF width,
                               ZE_CONST_INT_REF height);

// Copies source centred into destination (both laid out for their sizes in
// one format): a smaller source lands in the middle (the odd pixel of margin
// goes right and down), a larger one is cut to its centre. Pixels of the
// destination outside the copy are untouched. Returns false for a size of 0
// or less or a null picture. Any thread; the caller serialises access.
ZE_EXPORT bool ZeBltAVPicture(ZePicture* destination, const ZePicture* source, ZePixFormat format,
                              ZE_CONST_INT_REF destinationWidth,
                              ZE_CONST_INT_REF destinationHeight, ZE_CONST_INT_REF sourceWidth,
                              ZE_CONST_INT_REF sourceHeight);

ZE_EXTERN_C_END
