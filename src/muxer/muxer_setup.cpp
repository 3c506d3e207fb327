// The muxer's constructor steps: container, streams, encoders, header.
#include "muxer/muxer_state.h"

#include <string.h>
#include <unistd.h>

#include <new>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/legacy_ids.h"
#include "core/path_limit.h"
#include "muxer/encoder_choice.h"
#include "muxer/encoder_limits.h"
#include "muxer/muxer_tags.h"
#include "muxer/output_format.h"

namespace {

// The accumulator holds 50 ms of samples beyond whole encoder frames.
const int64_t kAudioFifoUnits = ZE_TIME_UNITS_PER_SECOND / 20;

struct ZeKindTexts {
  const char* addFailed;
  const char* openFailed;
};

// Indexed by ZeMuxStreamKind, so the rows must keep the order of its values. addStreamOfKind warns
// with addFailed and goes on; construct logs openFailed and gives up.
const ZeKindTexts kKindTexts[3] = {
    {"Warning: Failed to add Video stream.", "Failed to open Video Stream Codec."},
    {"Warning: Failed Add Audio Stream..", "Failed to open Audio Stream Codec."},
    {"Warning: Failed to add Subtitle stream.", "Failed to open Subtitle Stream Codec."},
};

// Takes one snapshot of the values in use, so that the range check and addStream work from the
// same reading. Only the fields of the codec's own kind are filled; the others keep what
// ZeEncoderSettings starts with. The tuning is not read here: addStream adds it for video. The
// codec must not be null.
ZeEncoderSettings readSettings(CZeEncodecContext* codec) {
  ZeEncoderSettings s;
  s.codecId = codec->getCodecID();
  s.legacyCodecId = codec->getCodecInterlID();
  s.bitrate = codec->getUsedBitrate();
  s.profile = codec->getUsedProfile();
  s.level = codec->getUsedLevel();
  switch (ZeMuxStreamKindOf(s.codecId)) {
    case ZE_MUX_STREAM_VIDEO:
      s.width = codec->getUsedWidth();
      s.height = codec->getUsedHeight();
      s.framerateNum = codec->getUsedFramerateNum();
      s.framerateDen = codec->getUsedFramerateDen();
      s.interlaced = codec->usedInterlacedEncoded();
      break;
    case ZE_MUX_STREAM_AUDIO:
      s.sampleRate = codec->getUsedSamplerate();
      s.sampleFormat = codec->getUsedSampleFormat();
      s.channels = codec->getUsedChannel();
      break;
    case ZE_MUX_STREAM_SUBTITLE: break;
  }
  return s;
}

// Pictures kept at the source's own pixel shape are encoded with it; the
// stream and the codec's headers then say how wide their pixels are.
void applyKeptPixelAspect(AVCodecContext* encoder, const CZeEncodecContext* codec) {
  // A numerator or denominator below 1 means that no source shape was kept, and the encoder's
  // aspect is left as it is.
  const int num = codec->getUsedPixelAspectNum(), den = codec->getUsedPixelAspectDen();
  if (ZeMuxStreamKindOf(codec->getCodecID()) != ZE_MUX_STREAM_VIDEO || num < 1 || den < 1) return;
  encoder->sample_aspect_ratio = AVRational{num, den};
}

// These legacy identifiers get half the frame length in setUpAudioBuffers when the encoder sets no
// frame size of its own.
bool isPcm16(int legacyCodecId) { return legacyCodecId >= 0x10000 && legacyCodecId <= 0x10003; }

// The disc formats whose players read the picture shape from the stream's
// aspect code: the profile's pixel aspect says which shape that is.
bool isDiscContainer(ZeMuxerID id) {
  return id == ZE_MUXER_DVD || id == ZE_MUXER_DVD_SCALE || id == ZE_MUXER_SVCD || id == ZE_MUXER_VCD;
}

// FFmpeg tags HEVC in MP4 and QuickTime files "hev1", which the players of
// phones and Apple computers refuse; "hvc1" says the parameter sets are in
// the sample description, where an encoder with a global header puts them.
void tagForPlayers(const AVFormatContext* format, AVStream* stream) {
  // Other codecs and other containers keep the tag they have. The test is on FFmpeg's short format
  // name, so a format with another name, even a related one, is not touched.
  if (stream->codecpar->codec_id != AV_CODEC_ID_HEVC || !format || !format->oformat) return;
  const char* name = format->oformat->name;
  if (strcmp(name, "mp4") == 0 || strcmp(name, "mov") == 0)
    stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
}

}  // namespace

CZeMuxerState::CZeMuxerState() {
  for (int k = 0; k < 3; ++k) m_setups[k].kind = static_cast<ZeMuxStreamKind>(k);
}

ZeMuxStreamSetup* CZeMuxerState::setupOf(ZeMuxStreamKind kind) { return &m_setups[kind]; }

const ZeMuxStreamSetup* CZeMuxerState::setupOf(ZeMuxStreamKind kind) const {
  return &m_setups[kind];
}

// Null when the kind has no stream, and also for a copied stream, whose record is made without an
// encoder.
const AVCodecContext* CZeMuxerState::encoder(ZeMuxStreamKind kind) const {
  const ZeMuxStream* stream = m_setups[kind].stream;
  return stream ? stream->encoder.get() : nullptr;
}

const AVStream* CZeMuxerState::avStream(ZeMuxStreamKind kind) const {
  const ZeMuxStream* stream = m_setups[kind].stream;
  return stream ? stream->stream : nullptr;
}

// Runs the setup in a fixed order: path and value checks, container, streams, encoders, tags,
// header. m_muxerOK becomes true only on the last line, so an early return leaves the muxer not
// OK, and writeCodedPacket then writes nothing.
void CZeMuxerState::construct(const ZeWChar* path, CZeMuxerContext* context,
                              const ZeEncoderTuning& tuning, const ZeOutputTags& tags,
                              const ZeStreamCopies& copies, const std::string& subtitleHeader) {
  m_videoTuning = tuning;
  m_subtitleHeader = subtitleHeader;
  std::string bytes = ZeUtf16ToPath(path);
  if (!context || !ZePathFitsSystem(bytes)) {
    LogMessage(ZE_LOG_ERROR, "Error out file name or Muxer Context.");
    return;
  }
  // Both path members are set only once the path is accepted; until then pathForMessages returns
  // null.
  m_path = path;
  m_pathUtf8 = std::move(bytes);
  m_muxerId = context->getMuxerID();
  // Before anything is created: a refused value leaves no file behind.
  if (!settingsInRange(context)) return;
  if (context->getMuxerID() == ZE_MUXER_DPG) {
    m_muxerImp.reset(ZeCreateMuxerImp(context->getMuxerID(), path, context));
    if (!m_muxerImp) return;
  } else if (!chooseContainer(context)) {
    return;
  }
  // A copy takes the place of the profile's codec for its kind. A copy that fails ends the setup,
  // while an encoded stream that cannot be added is only warned about and its slot stays empty.
  // With the DPG writer a copy is refused, because addCopiedStream needs m_formatContext.
  for (ZeMuxStreamKind kind : {ZE_MUX_STREAM_VIDEO, ZE_MUX_STREAM_AUDIO}) {
    bool video = kind == ZE_MUX_STREAM_VIDEO;
    const CZeCodecParameters* copy = video ? copies.video : copies.audio;
    if (!copy) addStreamOfKind(video ? context->getUsedVideoCodec() : context->getUsedAudioCodec(), kind, context);
    else if (!addCopiedStream(kind, *copy)) return;
  }
  addStreamOfKind(context->getUsedSubpCodec(), ZE_MUX_STREAM_SUBTITLE, context);
  if (m_formatContext) av_dump_format(m_formatContext.get(), 0, m_pathUtf8.c_str(), 1);
  // Encoders are opened only after every stream was added, and one failure ends the setup. Copied
  // streams are passed over, as they have no encoder to open.
  for (ZeMuxStreamSetup& setup : m_setups) {
    if (setup.stream && !setup.copied && !openStreamCodec(setup)) {
      LogMessage(ZE_LOG_ERROR, "%s", kKindTexts[setup.kind].openFailed);
      return;
    }
  }
  if (m_formatContext) {
    // Indexed by kind, with null for a kind that has no stream. The tags must be set before
    // openOutput, because avformat_write_header is what puts them into the file.
    AVStream* streams[3] = {};
    for (ZeMuxStreamSetup& setup : m_setups)
      if (setup.stream) streams[setup.kind] = setup.stream->stream;
    ZeApplyOutputTags(m_formatContext.get(), streams, tags);
    if (!openOutput()) return;
  } else if (m_muxerImp->writeHeader() != 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to write file header: %s, %d", m_pathUtf8.c_str(),
               muxerIdForMessages());
    return;
  }
  m_muxerOK = true;
}

// Checks video and audio only; a subtitle context is not looked at here. The first problem is
// logged and ends the check, and an empty text from ZeEncoderSettingsProblem means the values are
// accepted.
bool CZeMuxerState::settingsInRange(CZeMuxerContext* context) {
  const struct {
    CZeEncodecContext* codec;
    ZeMuxStreamKind kind;
  } chosen[] = {{context->getUsedVideoCodec(), ZE_MUX_STREAM_VIDEO},
                {context->getUsedAudioCodec(), ZE_MUX_STREAM_AUDIO}};
  for (const auto& c : chosen) {
    // A context that makes no stream of its slot's kind is skipped later.
    if (!c.codec || c.codec->getCodecInterlID() == 0 ||
        ZeMuxStreamKindOf(c.codec->getCodecID()) != c.kind)
      continue;
    std::string problem = ZeEncoderSettingsProblem(readSettings(c.codec));
    if (!problem.empty()) {
      LogMessage(ZE_LOG_ERROR, "%s", problem.c_str());
      return false;
    }
  }
  return true;
}

bool CZeMuxerState::chooseContainer(CZeMuxerContext* context) {
  const AVOutputFormat* format =
      ZeChooseOutputFormat(context->getMuxerID(), context->getMuxerExtension());
  if (!format) {
    LogMessage(ZE_LOG_ERROR, "Failed to Find Out format: %d", context->getMuxerID());
    return false;
  }
  AVFormatContext* created = nullptr;
  // FFmpeg only records the path here; the file itself is opened in openOutput, after the
  // encoders.
  if (avformat_alloc_output_context2(&created, format, nullptr, m_pathUtf8.c_str()) < 0 ||
      !created) {
    LogMessage(ZE_LOG_ERROR, "%s", "Failed to Allocate Format Context(s%).");
    return false;
  }
  m_formatContext.reset(created);
  // addStream hands these traits to ZeApplyEncoderSettings for each encoder, so the container has
  // to be chosen before the first stream is added.
  m_traits.globalHeader = (format->flags & AVFMT_GLOBALHEADER) != 0;
  m_traits.programStream = ZeIsProgramStreamFormat(format);
  return true;
}

void CZeMuxerState::addStreamOfKind(CZeEncodecContext* codec, ZeMuxStreamKind kind,
                                    CZeMuxerContext* context) {
  // A missing context or a legacy identifier of 0 means that no such stream is wanted, so this
  // returns without a warning.
  if (!codec || codec->getCodecInterlID() == 0) return;
  ZeMuxStream* stream = nullptr;
  // A context of another kind in this slot cannot make this kind's stream.
  if (ZeMuxStreamKindOf(codec->getCodecID()) == kind) stream = addStream(codec);
  if (!stream) {
    LogMessage(ZE_LOG_WARNING, "%s", kKindTexts[kind].addFailed);
    return;
  }
  ZeMuxStreamSetup& setup = m_setups[kind];
  setup.stream = stream;
  setup.legacyCodecId = codec->getCodecInterlID();
  // Comes after addStream on purpose: the disc shape replaces the pixel aspect that
  // applyKeptPixelAspect may have set there.
  if (kind == ZE_MUX_STREAM_VIDEO && isDiscContainer(context->getMuxerID()))
    applyDiscPixelAspect(stream, codec, context);
  // Bitmap subtitles are placed on the picture: their canvas is its size.
  const ZeMuxStream* video = m_setups[ZE_MUX_STREAM_VIDEO].stream;
  // Relies on construct adding the video stream before the subtitles. A copied video has no
  // encoder to take the size from, so the subtitle encoder's size is then left alone.
  if (kind == ZE_MUX_STREAM_SUBTITLE && video && video->encoder) {
    stream->encoder->width = video->encoder->width;
    stream->encoder->height = video->encoder->height;
  }
}

// Makes the stream record and applies the settings, but does not open the encoder. The DPG writer
// owns the records it creates; otherwise m_ownedStreams does. Null means that no stream was made,
// and the caller warns.
ZeMuxStream* CZeMuxerState::addStream(CZeEncodecContext* codec) {
  ZeEncoderSettings settings = readSettings(codec);
  if (ZeMuxStreamKindOf(settings.codecId) == ZE_MUX_STREAM_VIDEO) settings.tuning = m_videoTuning;
  ZeMuxStream* stream = nullptr;
  if (m_muxerImp) {
    stream = m_muxerImp->createStream(m_muxerImp->streamCount());
    if (!stream || !stream->encoder) return nullptr;
  } else {
    std::unique_ptr<ZeMuxStream> owned(new (std::nothrow) ZeMuxStream);
    if (!owned) return nullptr;
    // Allocated for its encoder, so that the encoder's own defaults apply
    // (x264's reference count, trellis and closed GOPs, for example); a
    // codec without an encoder is reported when it is opened.
    const AVCodec* codec = ZeFindEncoder(ZeEncoderCodecID(settings));
    owned->encoder.reset(avcodec_alloc_context3(codec));
    AVStream* created = owned->encoder ? avformat_new_stream(m_formatContext.get(), nullptr)
                                       : nullptr;
    if (!created) return nullptr;
    created->id = created->index;
    owned->stream = created;
    owned->index = created->index;
    stream = owned.get();
    // The raw pointer stays valid after the move and when the vector grows, because only the
    // unique_ptr moves and the record stays where it is.
    m_ownedStreams.push_back(std::move(owned));
  }
  ZeMuxStreamSetup& setup = m_setups[ZeMuxStreamKindOf(settings.codecId)];
  AVDictionary* options = nullptr;
  // FFmpeg's dictionary calls may replace the pointer they are given, so ownership is released
  // first and taken back after the call. The container options gather over all encoded streams
  // until openOutput, while the encoder options stay with this stream until openStreamCodec.
  AVDictionary* containerOptions = m_containerOptions.release();
  ZeApplyEncoderSettings(settings, m_traits, stream->encoder.get(), &options, &containerOptions);
  setup.options.reset(options);
  m_containerOptions.reset(containerOptions);
  applyKeptPixelAspect(stream->encoder.get(), codec);
  // The container's stream carries the same aspect as the encoder, so that the two do not
  // contradict each other in the file.
  if (stream->stream) stream->stream->sample_aspect_ratio = stream->encoder->sample_aspect_ratio;
  return stream;
}

// Gives the pixels the shape that makes the stored picture 4:3 or 16:9. The default aspect changes
// nothing, and a value other than default and 4:3 counts as 16:9.
void CZeMuxerState::applyDiscPixelAspect(ZeMuxStream* stream, CZeEncodecContext* codec,
                                         CZeMuxerContext* context) {
  ZePixAspect aspect = context->getUsedPixAspect();
  if (aspect == ZE_PIX_ASPECT_DEFAULT) return;
  int width = codec->getUsedWidth();
  int height = codec->getUsedHeight();
  // Kept unreduced: the picture is 4:3 or 16:9 whatever its stored size.
  AVRational ratio = aspect == ZE_PIX_ASPECT_4_3 ? AVRational{4 * height, 3 * width}
                                                 : AVRational{16 * height, 9 * width};
  // For 720x576, 4:3 gives 2304/2160, which equals 16/15, and 16:9 gives 9216/6480, which equals
  // 64/45.
  stream->encoder->sample_aspect_ratio = ratio;
  if (stream->stream) stream->stream->sample_aspect_ratio = ratio;
}

// Opens one encoder, passes its final parameters to the container's stream and then prepares the
// buffers for its kind. False ends the whole setup.
bool CZeMuxerState::openStreamCodec(ZeMuxStreamSetup& setup) {
  AVCodecContext* encoder = setup.stream->encoder.get();
  {
    // Held only for the lookup, the last adjustments and the opening; the buffers below are made
    // without it.
    ZeCodecLibLock lock;
    // Records from addStream's FFmpeg branch carry the encoder they were allocated for. Those of
    // the DPG writer were allocated without one, so theirs is found by codec_id.
    const AVCodec* codec = encoder->codec ? encoder->codec : ZeFindEncoder(encoder->codec_id);
    if (!codec) {
      LogMessage(ZE_LOG_ERROR, "Failed to find encoder: %d", setup.legacyCodecId);
      return false;
    }
    bool usable = setup.kind == ZE_MUX_STREAM_AUDIO ? prepareAudioEncoder(setup, codec)
                  : setup.kind == ZE_MUX_STREAM_SUBTITLE ? setTextSubtitleHeader(encoder)
                                                         : true;
    // The DPG writer may still change the settings, so it is asked directly before the opening.
    // avcodec_open2 removes the options it uses and leaves the rest in the dictionary, which goes
    // back to setup.options to be freed. An unusable encoder is never opened and takes the same
    // error path through -1.
    AVDictionary* options = setup.options.release();
    if (usable && m_muxerImp) m_muxerImp->prepareEncoder(encoder, &options);
    int result = usable ? avcodec_open2(encoder, codec, &options) : -1;
    setup.options.reset(options);
    if (result < 0) {
      LogMessage(ZE_LOG_ERROR, "Failed to open encoder: %s", codec->long_name);
      return false;
    }
  }
  // Set as soon as the encoder is open, so it stays true even if the buffers below cannot be made.
  setup.opened = true;
  if (setup.stream->stream) {
    // Must follow the opening, which settles values such as the global header. It also overwrites
    // codec_tag, so tagForPlayers has to come after it.
    avcodec_parameters_from_context(setup.stream->stream->codecpar, encoder);
    tagForPlayers(m_formatContext.get(), setup.stream->stream);
    // This is only a proposal to the container: avformat_write_header may choose another time
    // base, which openOutput reads back.
    setup.stream->stream->time_base = encoder->time_base;
  }
  switch (setup.kind) {
    case ZE_MUX_STREAM_VIDEO: return m_encodePicture.init(encoder);
    case ZE_MUX_STREAM_AUDIO: return setUpAudioBuffers(encoder);
    case ZE_MUX_STREAM_SUBTITLE:
      m_subpOutBuffer = ZeAllocAvBuffer(1048576);
      m_subpPacket.reset(av_packet_alloc());
      return m_subpOutBuffer && m_subpPacket;
  }
  return false;
}

// Settles the sample format before the encoder is opened. The encoder gets the chosen format, and
// m_audioWorkFormat gets the matching one in which samples are gathered; setUpAudioBuffers sizes
// its buffers by the latter, so this has to run first.
bool CZeMuxerState::prepareAudioEncoder(ZeMuxStreamSetup& setup, const AVCodec* codec) {
  AVCodecContext* encoder = setup.stream->encoder.get();
  // An encoder without channels cannot take any input.
  if (encoder->ch_layout.nb_channels <= 0) return false;
  ZeSampleFormat wanted = ZeFromAVSampleFormat(encoder->sample_fmt);
  ZeSampleFormat packed = ZE_SAMPLE_FMT_NONE;
  AVSampleFormat chosen = ZeChooseEncoderSampleFormat(codec, wanted, &packed);
  if (chosen == AV_SAMPLE_FMT_NONE) return false;
  encoder->sample_fmt = chosen;
  // Samples reach the accumulator already in the encoder's own type: a
  // float decoder feeding a float encoder never passes through 16 bits, and
  // the one conversion happens in the resampler with the rate and channels.
  // The profile's format is the encoder's only where the encoder takes it.
  m_audioWorkFormat = packed;
  return true;
}

// Sizes the frame and the accumulator from the opened encoder, since frame_size is known only
// after the opening.
bool CZeMuxerState::setUpAudioBuffers(AVCodecContext* encoder) {
  const int channels = encoder->ch_layout.nb_channels;
  int frameSize = encoder->frame_size;
  // Encoders that take any number of samples report 0 or 1 here, so a length is chosen for them.
  // Stereo gives 576000 / 2 = 288000 samples per channel, or 144000 for the identifiers isPcm16
  // accepts.
  if (frameSize <= 1) {
    frameSize = 576000 / channels;
    if (isPcm16(m_setups[ZE_MUX_STREAM_AUDIO].legacyCodecId)) frameSize /= 2;
  }
  if (encoder->frame_size != frameSize) encoder->frame_size = frameSize;
  m_audioFrameSize = frameSize;
  m_audioChannels = channels;
  const AVSampleFormat work = ZeToAVSampleFormat(m_audioWorkFormat);
  m_audioBytesPerSample = av_get_bytes_per_sample(work);
  if (!m_audioFrame.init(encoder, frameSize, work)) return false;
  const int64_t s = m_audioBytesPerSample;
  // With 48000 Hz, stereo, 1024 samples a frame and 4 bytes a sample, n is 2400. That rounds up to
  // 3 frames, and one more makes 4, so fifoSize is 4 * 2 * 1024 * 4 = 32768 bytes and frameBytes
  // is 8192. The products are 64-bit so that they can be compared with INT32_MAX before the casts.
  const int64_t n = ZeFromTimeUnits(kAudioFifoUnits, 1, encoder->sample_rate, ZeRounding::TowardZero);
  const int64_t frames = (n + frameSize - 1) / frameSize + 1;
  const int64_t fifoSize = frames * channels * frameSize * s;
  const int64_t frameBytes = s * frameSize * channels;
  if (fifoSize > INT32_MAX || !m_accumulator.init(static_cast<int>(frameBytes),
                                                  static_cast<int>(fifoSize)))
    LogMessage(ZE_LOG_ERROR, "Out of Memory.");
  return true;
}

// Opens the file and writes the container header, after which the streams' time bases are final.
bool CZeMuxerState::openOutput() {
  AVFormatContext* context = m_formatContext.get();
  // Formats with AVFMT_NOFILE do their own input and output, so pb is not opened for them.
  if (!(context->oformat->flags & AVFMT_NOFILE)) {
    // Has to be asked before avio_open, which creates the file. m_createdOutput is therefore true
    // only for a file that was not there before, and it stays set when the header fails below.
    const bool existed = access(m_pathUtf8.c_str(), F_OK) == 0;
    int result = avio_open(&context->pb, m_pathUtf8.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
      LogMessage(ZE_LOG_ERROR, "Could not create video file:%s, Error Number: %d",
                 m_pathUtf8.c_str(), result);
      return false;
    }
    m_createdOutput = !existed;
  }
  AVDictionary* options = m_containerOptions.release();
  int result = avformat_write_header(context, &options);
  m_containerOptions.reset(options);
  // Positive results report where the streams were initialised: success.
  if (result < 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to write file header: %s, %d, Error Number: %d",
               m_pathUtf8.c_str(), m_muxerId, result);
    return false;
  }
  // The header may have changed the time bases, and writeCodedPacket rescales to the value stored
  // here. If a stream set up with 1/25 now has 1/90000, a timestamp of 1 becomes 3600.
  for (ZeMuxStreamSetup& setup : m_setups)
    if (setup.stream && setup.stream->stream) setup.stream->timeBase = setup.stream->stream->time_base;
  return true;
}

// Offers the range check of settingsInRange for a single context, without needing a muxer. An
// empty result means no problem was found; the context must not be null, as readSettings uses it
// at once.
std::string ZeEncodeContextProblem(CZeEncodecContext* codec) {
  return ZeEncoderSettingsProblem(readSettings(codec));
}
