// Flat functions for a host that runs a decoder without the classes: make
// one from a UTF-8 path, start it, pull frames with a time limit, give them
// back, seek, take the picture shown at a time. Like the other flat decoder
// functions, each takes the handle last and answers a null handle at once
// with the neutral result it states. Usable from C.
//
// Threads: any host thread may call. Frames of one kind are pulled by one
// thread at a time; a pulled frame is the decoder's: read it, then give it
// back once with ZeReturn...Frame before pulling the next of that kind.
#pragma once

#include <duvizeziru/api/decoder_api.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// Opens the file at utf8Path (its bytes as the file system names it) and
// chooses its last video and audio streams whose decoders open, as
// CZeDecoder does. The caller owns the result (ZeDestroyDecoder). Null when
// the path is null, the file cannot be read, or it is no media file the
// library decodes: ZeGetLastErrorUtf8 then tells why. Starts no thread.
ZE_EXPORT IZeDecoderInterface* ZeCreateDecoder(const char* utf8Path);
// The same on title (from 1; 0 the main, longest title) of a DVD-Video disc
// (<duvizeziru/api/title_api.h> lists them): the title's cells are read as
// one program stream, its streams named by the disc ("English AC-3 5.1").
// For a path that is no disc the title is ignored. Null as above, also for
// a title the disc lacks and for an encrypted disc, with the reason.
ZE_EXPORT IZeDecoderInterface* ZeCreateDecoderTitle(const char* utf8Path, int32_t title);
// Stops the decoder's threads and frees it; null is ignored. Every frame
// it handed out is gone with it. Not from one of its own log callbacks.
ZE_EXPORT void ZeDestroyDecoder(IZeDecoderInterface* decoder);

// Starts decoding the chosen streams; 1 when started, 0 otherwise (null, or
// a decoding thread that could not be started: its kind then delivers
// nothing and ZeIs...Finished gives 1).
ZE_EXPORT int32_t ZeStartDecoder(IZeDecoderInterface* decoder);
// Continues decoding from t (100 ns units): 1 when decoding goes on from
// there, 0 when the seek was refused (null, no stream, t outside the file).
// Decoding resumes at the key frame at or before t; pull forward to reach t.
ZE_EXPORT int32_t ZeSeekDecoder(int64_t t, IZeDecoderInterface* decoder);

// The next frame of the kind, waiting at most timeoutMs: 0 only looks, -1
// (ZE_WAIT_FOREVER) waits until a frame comes or the kind ends. The frame
// is lent until ZeReturn...Frame. Null on time-out, at the end (then
// ZeIs...Finished gives 1), with the kind turned off, before
// ZeStartDecoder, and for null. The waiting thread sleeps.
#define ZE_WAIT_FOREVER (-1)
ZE_EXPORT CZeVideoFrame* ZePullVideoFrame(int32_t timeoutMs, IZeDecoderInterface* decoder);
ZE_EXPORT CZeAudioFrame* ZePullAudioFrame(int32_t timeoutMs, IZeDecoderInterface* decoder);
ZE_EXPORT CZeSubtitleFrame* ZePullSubtitleFrame(int32_t timeoutMs, IZeDecoderInterface* decoder);
// 1 when no frame of the kind will come any more: its stream ended and
// every frame was taken, or no stream of the kind is chosen. A seek makes
// it 0 again until the new end. 1 for null.
ZE_EXPORT int32_t ZeIsVideoFinished(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeIsAudioFinished(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeIsSubtitleFinished(IZeDecoderInterface* decoder);
// 1 while reading the file waits for room in the kind's full queue (or
// drops its packets) and has read nothing of the other kinds since: a host
// that pulls the kinds on one thread and waits for another kind's next
// frame gets none until it takes frames of this kind. 0 otherwise and for
// null.
ZE_EXPORT int32_t ZeIsReadingHeldUpByVideo(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeIsReadingHeldUpByAudio(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeIsReadingHeldUpBySubtitle(IZeDecoderInterface* decoder);

// Numbers of the chosen streams; 0 (the format ZE_SAMPLE_FMT_NONE) without
// one or for null. Durations and lengths in 100 ns units.
ZE_EXPORT int32_t ZeAudioStreamValidate(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeSubtitleStreamValidate(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeGetVideoCodecWidth(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeGetVideoCodecHeight(IZeDecoderInterface* decoder);
ZE_EXPORT double ZeGetVideoFrameRate(IZeDecoderInterface* decoder);
// How long each picture shows: the duration of every video frame.
ZE_EXPORT int64_t ZeGetVideoFrameDuration(IZeDecoderInterface* decoder);
ZE_EXPORT int64_t ZeGetVideoLength(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeGetAudioSampleRate(IZeDecoderInterface* decoder);
ZE_EXPORT int32_t ZeGetAudioSampleChannel(IZeDecoderInterface* decoder);
ZE_EXPORT ZeSampleFormat ZeGetAudioSampleFormat(IZeDecoderInterface* decoder);
ZE_EXPORT int64_t ZeGetAudioLength(IZeDecoderInterface* decoder);

// The picture shown at time t (100 ns units from the file's time origin):
// the last picture starting at or before t, or the first one when t comes
// before it, the last one past the end. A new frame the caller owns
// (ZeDestroyVideoFrame), in the decoder's pixel format; null without video
// or when no picture decodes (ZeGetLastErrorUtf8 tells which). It seeks
// and starts the decoder: frames pulled afterwards continue from t.
ZE_EXPORT CZeVideoFrame* ZeGetPictureAt(int64_t t, IZeDecoderInterface* decoder);

ZE_EXTERN_C_END
