// The flat profile functions: thin forwards to the classes behind untyped
// handles. A handle is always the CZeObject base of its object, so both kinds
// are destroyed through the virtual destructor by the same code.
#include <duvizeziru/api/profile_api.h>

#include <new>

#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

// The parameter type does the work: the context is converted to its CZeObject base before the type
// is lost. Turning a derived pointer straight into void* could give another address than the one
// EncodeOf and MuxerOf expect. Null stays null.
void* HandleOf(CZeObject* object) { return static_cast<void*>(object); }

// Goes back the way HandleOf came, first to the base and then to the class. Nothing checks the
// kind at run time, so an encoder handle must never reach a muxer function, nor the reverse.
CZeEncodecContext* EncodeOf(void* handle) {
  return static_cast<CZeEncodecContext*>(static_cast<CZeObject*>(handle));
}

CZeMuxerContext* MuxerOf(void* handle) {
  return static_cast<CZeMuxerContext*>(static_cast<CZeObject*>(handle));
}

// A null handle is accepted, since delete ignores it.
void DestroyHandle(void* handle) { delete static_cast<CZeObject*>(handle); }

// Forwards to a member of the context behind handle, or gives fallback for
// a null handle.
template <class TContext, class TResult, class... TArgs, class... TPassed>
TResult Forward(void* handle, TContext* (*of)(void*), TResult fallback,
                TResult (TContext::*member)(TArgs...) const, TPassed... args) {
  // TResult is deduced from both the fallback and the member, so the two types must match exactly;
  // hence the casts and the 0u at the callers. The passed arguments are deduced apart from the
  // member's parameters and convert to them in this call.
  return handle ? (of(handle)->*member)(args...) : fallback;
}

// The counterpart of Forward for non-const members without a result; with a null handle the
// setting is dropped silently.
template <class TContext, class... TArgs, class... TPassed>
void ForwardSet(void* handle, TContext* (*of)(void*), void (TContext::*member)(TArgs...),
                TPassed... args) {
  if (handle) (of(handle)->*member)(args...);
}

}  // namespace

// Gives null when the object's memory can't be had; HandleOf passes that null through.
void* ZeCreateEncodeContext(ZeCodecID codec) {
  return HandleOf(new (std::nothrow) CZeEncodecContext(codec, nullptr));
}

void ZeDestroyEncodeContext(void* handle) { DestroyHandle(handle); }

// The fallback needs its cast because a bare nullptr would not match the member's return type.
const ZeWChar* ZeGetEncodeName(void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr), &CZeEncodecContext::getCodecName);
}

const ZeWChar* ZeGetSupportResolutionName(int index, void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr),
                 &CZeEncodecContext::getSupportResolutionName, index);
}

// A null handle gives 0, which is also the index of the first entry, so the host has to tell the
// two apart itself.
int ZeGetUsedResolutionIndex(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getUsedResolutionIndex);
}

void ZeSetUsedResolutionIndex(int index, void* h) {
  // setUsedResolution is overloaded, and the cast picks the version that takes an index. Without
  // it the compiler could not deduce which member is meant.
  ForwardSet(h, EncodeOf, static_cast<void (CZeEncodecContext::*)(int)>(&CZeEncodecContext::setUsedResolution),
             index);
}

// A null handle reports an empty list, so a host loop over the names runs zero times.
int ZeGetSupportFrameRateCount(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getSupportFramerateCount);
}

const ZeWChar* ZeGetSupportFrameRateName(int index, void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr),
                 &CZeEncodecContext::getSupportFrameRateName, index);
}

int ZeGetUsedFrameRateIndex(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getUsedFramerateIndex);
}

void ZeSetUsedFrameRateIndex(int index, void* h) {
  // No cast is needed while the member has a single signature; adding an overload to the class
  // would call for one, as with setUsedResolution.
  ForwardSet(h, EncodeOf, &CZeEncodecContext::setUsedFramerate, index);
}

int ZeGetSupportBitrateCount(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getSupportBitrateCount);
}

const ZeWChar* ZeGetSupportBitrateName(int index, void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr),
                 &CZeEncodecContext::getSupportBitrateName, index);
}

int ZeGetUsedBitrateIndex(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getUsedBitrateIndex);
}

void ZeSetUsedBitrateIndex(int index, void* h) {
  ForwardSet(h, EncodeOf, &CZeEncodecContext::setUsedBitrate, index);
}

// Sample rates follow the same pattern as the other lists: a count, a name by index, and the index
// in use to read or set.
int ZeGetSupportSampleRateCount(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getSupportSamplerateCount);
}

const ZeWChar* ZeGetSupportSampleRateName(int index, void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr),
                 &CZeEncodecContext::getSupportSamplerateName, index);
}

int ZeGetUsedSampleRateIndex(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getUsedSamplerateIndex);
}

void ZeSetUsedSampleRateIndex(int index, void* h) {
  ForwardSet(h, EncodeOf, &CZeEncodecContext::setUsedSamplerate, index);
}

int ZeGetSupportChannelCount(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getSupportChannelCount);
}

const ZeWChar* ZeGetSupportChannelName(int index, void* h) {
  return Forward(h, EncodeOf, static_cast<const ZeWChar*>(nullptr),
                 &CZeEncodecContext::getSupportChannelName, index);
}

int ZeGetUsedChannelIndex(void* h) {
  return Forward(h, EncodeOf, 0, &CZeEncodecContext::getUsedChannelIndex);
}

void ZeSetUsedChannelIndex(int index, void* h) {
  ForwardSet(h, EncodeOf, &CZeEncodecContext::setUsedChannel, index);
}

// A null handle reads as normal quality and can't be told from a context set to it.
ZeCodecQuality ZeGetCodecQuality(void* h) {
  return Forward(h, EncodeOf, ZE_QUALITY_NORMAL, &CZeEncodecContext::getCodecQuality);
}

void ZeSetCodecQuality(ZeCodecQuality quality, void* h) {
  ForwardSet(h, EncodeOf, &CZeEncodecContext::setCodecQuality, quality);
}

// Makes a handle of the other kind: it goes to the functions that use MuxerOf, and is ended with
// ZeDestroyMuxerContext.
void* ZeCreateMuxerContext(ZeMuxerID container, unsigned profileId, unsigned formatId) {
  return HandleOf(new (std::nothrow) CZeMuxerContext(container, profileId, formatId));
}

// Does not use Forward because the clone has to pass through HandleOf; returned as a plain void*
// it might not point at the CZeObject base.
void* ZeCloneMuxerContext(void* h) { return h ? HandleOf(MuxerOf(h)->clone()) : nullptr; }

void ZeDestroyMuxerContext(void* handle) { DestroyHandle(handle); }

unsigned ZeGetProfileID(void* h) { return Forward(h, MuxerOf, 0u, &CZeMuxerContext::getProfileID); }

unsigned ZeGetFormatID(void* h) { return Forward(h, MuxerOf, 0u, &CZeMuxerContext::getFormatID); }

// The fallback is -1 cast to the enum, so that a null handle does not read as the container whose
// value is 0.
ZeMuxerID ZeGetMuxerID(void* h) {
  return Forward(h, MuxerOf, ZeMuxerID(-1), &CZeMuxerContext::getMuxerID);
}

const ZeWChar* ZeGetMuxerName(void* h) {
  return Forward(h, MuxerOf, static_cast<const ZeWChar*>(nullptr), &CZeMuxerContext::getMuxerLongName);
}

int ZeGetSupportVideoCodecCount(void* h) {
  return Forward(h, MuxerOf, 0, &CZeMuxerContext::getSupportVideoCodecCount);
}

// The result is an encoder handle, to be passed to the encoder functions above. It goes through
// HandleOf for the same reason as a clone, and a null from getVideoCodec stays null.
void* ZeGetSupportVideoCodecContext(int index, void* h) {
  return h ? HandleOf(MuxerOf(h)->getVideoCodec(index)) : nullptr;
}

int ZeGetUsedVideoCodecIndex(void* h) {
  return Forward(h, MuxerOf, 0, &CZeMuxerContext::getUsedVideoCodecIndex);
}

// The index is the one ZeGetSupportVideoCodecContext takes.
void ZeSetUsedVideoCodecIndex(int index, void* h) {
  ForwardSet(h, MuxerOf, &CZeMuxerContext::setUsedVideoCodec, index);
}

int ZeGetSupportAudioCodecCount(void* h) {
  return Forward(h, MuxerOf, 0, &CZeMuxerContext::getSupportAudioCodecCount);
}

// The audio twin of ZeGetSupportVideoCodecContext; this handle too works with the encoder
// functions.
void* ZeGetSupportAudioCodecContext(int index, void* h) {
  return h ? HandleOf(MuxerOf(h)->getAudioCodec(index)) : nullptr;
}

int ZeGetUsedAudioCodecIndex(void* h) {
  return Forward(h, MuxerOf, 0, &CZeMuxerContext::getUsedAudioCodecIndex);
}

void ZeSetUsedAudioCodecIndex(int index, void* h) {
  ForwardSet(h, MuxerOf, &CZeMuxerContext::setUsedAudioCodec, index);
}
