// The output writer: one file from one output profile.
#pragma once

#include <string>

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/types.h>
#include <duvizeziru/muxer/encoder_tuning.h>
#include <duvizeziru/muxer/output_tags.h>

class CZeMuxerContext;
class CZeVideoFrame;
class CZeAudioFrame;
class CZeSubtitleFrame;
class CZeMuxerState;
class CZeCodecParameters;
class CZeCodedPacket;

// Streams written as they come instead of encoded: a kind with parameters
// gets a stream with a copy of them (codec, extradata) and takes
// writeCodedPacket; a null kind is encoded as the profile says. The
// parameters are only read while the muxer is made.
struct ZeStreamCopies {
  const CZeCodecParameters* video = nullptr;
  const CZeCodecParameters* audio = nullptr;
};

// Why the profile's container cannot hold a stream of these parameters
// copied as they are; "" when it can (also when FFmpeg cannot tell).
ZE_EXPORT std::string ZeStreamCopyRefusal(CZeMuxerContext* context, const CZeCodecParameters& parameters);

// Creates the output file for a profile, encodes the frames it is given and
// finishes the file. The constructor never fails outright: check
// isMuxerOK() before writing. The write calls for one kind must not
// overlap; the three kinds may be written from different threads (packet
// writes are serialized inside). Not copyable.
class ZE_EXPORT CZeMuxer : public CZeObject {
public:
  // Chooses the container and encoders from context, opens them, creates
  // path and writes the header. The profile is only read here and may be
  // destroyed afterwards. Failures are logged and leave isMuxerOK() false.
  CZeMuxer(const ZeWChar* path, CZeMuxerContext* context);
  // The same, with the video encoder tuned beyond the profile's stored
  // settings (preset, key-frame distance, rate control, constant quality).
  CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning);
  // The same, with the file's tags, the streams' languages and titles and
  // chapters written into the header where the container has room for them.
  CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
           const ZeOutputTags& tags);
  // The same, with the kinds copies names written as they come.
  CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
           const ZeOutputTags& tags, const ZeStreamCopies& copies);
  // The same, with the ASS styles header (UTF-8 "[Script Info]" and
  // "[V4+ Styles]") the events of a text subtitle stream refer to: an ASS
  // track keeps it as its codec private data, mov_text takes its default
  // style from it (SubRip keeps only the events' own markup). Null or
  // empty: a plain default style. Copied.
  CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
           const ZeOutputTags& tags, const ZeStreamCopies& copies, const char* subtitleHeader);
  // Finishes the file when finishMuxer() was not called, then releases
  // everything. Must not run while a write call is in progress.
  ~CZeMuxer() override;
  CZeMuxer(const CZeMuxer&) = delete;
  CZeMuxer& operator=(const CZeMuxer&) = delete;

  // True when the file was created and its header written.
  bool isMuxerOK() const;
  // 0 while every encoder works. Otherwise an encoder failed and is never
  // called again, so the file cannot be finished whole: the errno value of
  // that failure (ENOMEM when memory ran out), or -1 when the encoder gave
  // its own reason.
  int encoderError() const;

  // Converts frame in place to the encoder's size, pixel aspect and pixel
  // format, encodes it and writes what the encoder returns. Returns 1 when
  // encoded (packets may come later), 0 without a video stream, on a muxer
  // that is not OK, or on failure (logged). The frame stays the caller's.
  int writeVideoFrame(CZeVideoFrame* frame);
  // Resamples frame in place to the encoder's rate, format and channels,
  // fills gaps in its timeline with silence and encodes every whole encoder
  // frame. Always returns 0; failures are logged. The frame stays the
  // caller's.
  int writeAudioFrame(CZeAudioFrame* frame);
  // Encodes one subtitle. Bitmap streams (DVD, DVB, XSUB): returns 1 when
  // every packet was written, 0 without a subtitle stream, on a muxer that
  // is not OK, or on failure (logged); the frame's record gets display
  // start 0 and its end reduced by the former start. Text streams (ASS,
  // SubRip, mov_text) take the record's ASS events (GetAssText) from its
  // display start to its display end; frames must come in start order: an
  // earlier one, or one the encoder refuses (a line too long for MP4), is
  // skipped with one warning for the stream. MP4 text tracks show one
  // sample at a time: events that start together become one sample, which
  // is written once a later one comes or the muxer finishes. Returns 1 when
  // taken or skipped, 0 without a subtitle stream, on a muxer that is not
  // OK, or when a write fails; the record is left as it is.
  int writeSubpFrame(CZeSubtitleFrame* frame);
  // Writes one packet of a copied kind (0 video, 1 audio) as it is, its
  // times moved back by shift (100 ns, on the packet's own clock: the
  // source's time of the output's zero) and into the output's time base.
  // Returns 1 when written, 0 for a kind not copied, on a muxer that is not
  // OK, or on failure (logged). The packet's data is taken.
  int writeCodedPacket(int kind, CZeCodedPacket& packet, long long shift);

  // Drains every encoder, writes the trailer and closes the file. Returns
  // true when the file is complete: false when the muxer was not OK or any
  // packet write since construction, the drain or the trailer failed. Later
  // calls return the same result and do nothing; no write may follow.
  bool finishMuxer();

private:
  friend class CZeMuxerInspector;  // the muxer's own tests read its state
  CZeMuxerState* m_state;
};
