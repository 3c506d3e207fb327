/*
 * Flat functions over the decoder interface, for hosts that hold a decoder only as a handle. Each
 * getter passes one call on through ZeForwardOrDefault, together with the answer for a null
 * handle: 0 for numbers, null for texts and objects. The setters and the seek test the handle
 * themselves and do nothing for null. Nothing is stored or checked here beyond that, so results
 * are what the decoder gives.
 */
#include <duvizeziru/api/decoder_api.h>

#include <duvizeziru/decoder/decoder_interface.h>

#include "api/null_safe.h"

using Decoder = IZeDecoderInterface;
using Text = const ZeWChar*;

int ZeGetVideoStreamCount(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoStreamCount(); });
}
// The template types are spelled out because nullptr alone does not tell the compiler which
// pointer type to return. index is passed on as given, with no range check at this level.
const ZeWChar* ZeGetVideoStreamName(int index, Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr,
                                           [=](Decoder* x) { return x->GetVideoStreamName(index); });
}
int ZeGetAudioStreamCount(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetAudioStreamCount(); });
}
const ZeWChar* ZeGetAudioStreamName(int index, Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr,
                                           [=](Decoder* x) { return x->GetAudioStreamName(index); });
}
int ZeGetSubtitleStreamCount(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetSubtitleStreamCount(); });
}
const ZeWChar* ZeGetSubtitleStreamName(int index, Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr,
                                 [=](Decoder* x) { return x->GetSubtitleStreamName(index); });
}
int ZeGetUnknownStreamCount(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetUnknownStreamCount(); });
}

// 0 can mean a null handle as well as stream index 0, so a host that must tell them apart checks
// the handle first.
int ZeGetVideoStreamIndex(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoStreamIndex(); });
}
// Reports nothing back; a host can read the index again to see which stream is chosen.
void ZeSetVideoStreamIndex(int index, Decoder* d) {
  if (d) d->SetVideoStreamIndex(index);
}
int ZeGetAudioStreamIndex(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetAudioStreamIndex(); });
}
void ZeSetAudioStreamIndex(int index, Decoder* d) {
  if (d) d->SetAudioStreamIndex(index);
}
int ZeGetSubtitleStreamIndex(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetSubtitleStreamIndex(); });
}
void ZeSetSubtitleStreamIndex(int index, Decoder* d) {
  if (d) d->SetSubtitleStreamIndex(index);
}

// UTF-16 text. ZeGetFilePathUtf8 is the twin that turns it back into the bytes of the file name.
const ZeWChar* ZeGetFilePath(Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr, [](Decoder* x) { return x->GetFilePath(); });
}
const ZeWChar* ZeGetFileName(Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr, [](Decoder* x) { return x->GetFileName(); });
}
// 0LL rather than 0 gives the default the type long long, like the function's result, and not int.
long long ZeGetFileLength(Decoder* d) {
  return ZeForwardOrDefault(d, 0LL, [](Decoder* x) { return x->GetFileLength(); });
}
long long ZeGetFileSize(Decoder* d) {
  return ZeForwardOrDefault(d, 0LL, [](Decoder* x) { return x->GetFileSize(); });
}
// The bool becomes a plain 1 or 0 for C callers; a null handle counts as not valid.
int ZeIsvalidateMediaFile(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->IsvalidateMediaFile() ? 1 : 0; });
}
int ZeIsDVD(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->IsDVD() ? 1 : 0; });
}
const ZeWChar* ZeGetDecoderDescri(Decoder* d) {
  return ZeForwardOrDefault<Decoder, Text>(d, nullptr, [](Decoder* x) { return x->getDecoderDescri(); });
}
Decoder* ZeDecoderClone(Decoder* d) {
  return ZeForwardOrDefault<Decoder, Decoder*>(d, nullptr, [](Decoder* x) { return x->Clone(); });
}
int ZeVideoStreamValidate(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->VideoStreamValidate() ? 1 : 0; });
}
int ZeGetVideoDisplayWidth(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoDisplayWidth(); });
}
int ZeGetVideoDisplayHeight(Decoder* d) {
  return ZeForwardOrDefault(d, 0, [](Decoder* x) { return x->GetVideoDisplayHeight(); });
}
// Drops the result of the seek. A host that must know whether it worked calls ZeSeekDecoder
// instead.
void ZeSeekMediaFile(long long t, Decoder* d) {
  if (d) d->SeekMediaFile(t);
}
// A null handle and a decoder that returns no frame look the same here, so the result needs a
// check before use.
CZeVideoFrame* ZeGetThumbnailFrame(Decoder* d) {
  return ZeForwardOrDefault<Decoder, CZeVideoFrame*>(d, nullptr,
                                                     [](Decoder* x) { return x->getThumbnailFrame(); });
}
