/*
 * Converts blocks of audio between sample rates, formats and channel counts. The constructor
 * settles the route once: FFmpeg's resampler alone, a down-mix to 16-bit stereo followed by the
 * resampler, or the down-mix alone. Run sends each block along that route and Flush hands out what
 * is left at the end. Output that did not fit waits in the resampler or in m_pending, so one
 * object must serve one stream, with its blocks in order. A refused setup leaves an object whose
 * Run and Flush return -1.
 */
#include "frames/resample_context_imp.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <string.h>

#include <algorithm>
#include <new>

#include <duvizeziru/frames/resample_context.h>

#include "core/legacy_ids.h"
#include "frames/downmix.h"

namespace {

// The mix buffer holds this many bytes of down-mixed stereo; longer input is
// mixed and resampled in chunks of that size.
const int kMixBufferBytes = 576000;
const int kMixFrameBytes = 4;  // two signed 16-bit samples
// 576000 / 4 = 144000 frames, three seconds at 48000 Hz.
const int kMixBufferFrames = kMixBufferBytes / kMixFrameBytes;

// Settings of the resampler the library has always used.
const int kFilterLength = 16;
// A base-2 logarithm: 10 means 1024 filter phases.
const int kLog2PhaseCount = 10;
const int kLinearInterpolation = 0;
const double kCutoff = 0.8;

int bytesPerSample(ZeSampleFormat format) {
  return av_get_bytes_per_sample(ZeToAVSampleFormat(format));
}

// Mono and stereo convert as the library always did: mono goes to both
// sides at full level, stereo becomes the average of its sides.
int setChannelMatrix(SwrContext* swr, int inChannels, int outChannels) {
  // One row per output channel, one column per input; the last argument of swr_set_matrix is the
  // distance between rows, hence 1 and 2. Stereo samples 1000 and 3000 become 2000. Other channel
  // pairs keep FFmpeg's own matrix.
  static const double kMonoToStereo[2] = {1.0, 1.0};
  static const double kStereoToMono[2] = {0.5, 0.5};
  if (inChannels == 1 && outChannels == 2) return swr_set_matrix(swr, kMonoToStereo, 1);
  if (inChannels == 2 && outChannels == 1) return swr_set_matrix(swr, kStereoToMono, 2);
  return 0;
}

// Stops at the first option that fails and returns its error. The options must be set before
// swr_init, which builds the filter from them.
int setFilterOptions(SwrContext* swr) {
  int r = av_opt_set_int(swr, "filter_size", kFilterLength, 0);
  if (r >= 0) r = av_opt_set_int(swr, "phase_shift", kLog2PhaseCount, 0);
  if (r >= 0) r = av_opt_set_int(swr, "linear_interp", kLinearInterpolation, 0);
  if (r >= 0) r = av_opt_set_double(swr, "cutoff", kCutoff, 0);
  return r;
}

}  // namespace

CZeResampleContext::CZeResampleContext(int inputRate, ZeSampleFormat inputFormat,
                                       int inputChannels, int outputRate,
                                       ZeSampleFormat outputFormat, int outputChannels)
    : m_outputRate(outputRate),
      m_outputFormat(outputFormat),
      m_outputChannels(outputChannels),
      m_inputRate(inputRate),
      m_inputFormat(inputFormat),
      m_inputChannels(inputChannels) {
  // The constructor does not throw for this; m_refused makes later calls return -1.
  if (inputChannels > 8) {
    LogMessage(ZE_LOG_ERROR, "Can't support %d  > 8 channel resample.", inputChannels);
    m_refused = true;
    return;
  }
  // Three to eight channels going to mono or stereo are down-mixed to signed
  // 16-bit stereo first, so that is what the resampler stage sees. Output of
  // three or more channels keeps every channel: folding it to stereo and
  // back would lose the surrounds.
  bool mixed = m_downmix = inputChannels >= 3 && outputChannels <= 2;
  // Six channels to two enter the resampler as 16-bit stereo; six to six enter it unchanged.
  int stageChannels = mixed ? 2 : inputChannels;
  ZeSampleFormat stageFormat = mixed ? ZE_SAMPLE_FMT_S16 : inputFormat;
  // A frame size of 0 means the down-mix cannot read this input. Refusing here also keeps the
  // mixed paths from dividing by zero.
  if (mixed && ZeDownmixInputFrameBytes(inputFormat, inputChannels) == 0) {
    refuse(stageChannels);
    return;
  }
  // The comparison uses the stage values, so 5.1 input to 16-bit stereo at the same rate needs no
  // resampler; Run then takes runMixedDirect.
  if (outputChannels == stageChannels && outputFormat == stageFormat && outputRate == inputRate) {
    return;  // nothing for FFmpeg to do
  }
  if (!makeResampler(stageChannels, stageFormat)) refuse(stageChannels);
}

CZeResampleContext::~CZeResampleContext() = default;

// The channel count logged is that of the resampler stage, so it reads 2 after a down-mix, while
// the sample format is the input's own.
void CZeResampleContext::refuse(int stageChannels) {
  LogMessage(ZE_LOG_ERROR,
             "Can't support resample from:%d sample rate, %d channel, %d sample format; to:%d "
             "sample rate, %d channel, %d sample format",
             m_inputRate, stageChannels, ZeGetBitsPerSampleFormat(m_inputFormat), m_outputRate,
             m_outputChannels, ZeGetBitsPerSampleFormat(m_outputFormat));
  m_refused = true;
}

// False when the conversion cannot be set up; throws std::bad_alloc when
// FFmpeg ran out of memory.
bool CZeResampleContext::makeResampler(int stageChannels, ZeSampleFormat stageFormat) {
  // FFmpeg reports 0 bytes for a format it does not know. With the channel check below, this keeps
  // outputFrameBytes above zero wherever a resampler exists, and the resampling paths divide by
  // it.
  if (bytesPerSample(stageFormat) == 0 || bytesPerSample(m_outputFormat) == 0) return false;
  if (stageChannels < 1 || m_outputChannels < 1 || m_inputRate < 1 || m_outputRate < 1) {
    return false;
  }
  AVChannelLayout inLayout;
  AVChannelLayout outLayout;
  av_channel_layout_default(&inLayout, stageChannels);
  av_channel_layout_default(&outLayout, m_outputChannels);
  SwrContext* raw = nullptr;
  int r = swr_alloc_set_opts2(&raw, &outLayout, ZeToAVSampleFormat(m_outputFormat), m_outputRate,
                              &inLayout, ZeToAVSampleFormat(stageFormat), m_inputRate, 0, nullptr);
  // Ownership is taken before the result is checked, so every early return and the throw below
  // free the context.
  ZeSwrContextPtr swr(raw);
  // The context holds its own copies of the layouts, so these can go at once, whether or not the
  // call succeeded.
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (r >= 0) r = setFilterOptions(swr.get());
  if (r >= 0) r = setChannelMatrix(swr.get(), stageChannels, m_outputChannels);
  // Must come last: the filter options and the matrix take effect only when set before it.
  if (r >= 0) r = swr_init(swr.get());
  if (r == AVERROR(ENOMEM)) throw std::bad_alloc();
  if (r < 0) return false;
  m_resampler = std::move(swr);
  return true;
}

// Compares the values given to the constructor, not those of the resampler stage, so a down-mixed
// context still answers to its original channel count and format.
bool CZeResampleContext::HasValues(int inputRate, ZeSampleFormat inputFormat, int inputChannels,
                                   int outputRate, ZeSampleFormat outputFormat,
                                   int outputChannels) const {
  return m_inputRate == inputRate && m_inputFormat == inputFormat &&
         m_inputChannels == inputChannels && m_outputRate == outputRate &&
         m_outputFormat == outputFormat && m_outputChannels == outputChannels;
}

int CZeResampleContext::outputFrameBytes() const {
  return bytesPerSample(m_outputFormat) * m_outputChannels;
}

int CZeResampleContext::Run(const uint8_t* src, int srcSize, uint8_t* dst, int dstCapacity) {
  if (m_refused || !src || !dst || srcSize < 0 || dstCapacity < 0) return -1;
  if (m_downmix) {
    if (m_resampler) return runMixedResampled(src, srcSize, dst, dstCapacity);
    return runMixedDirect(src, srcSize, dst, dstCapacity);
  }
  // Neither stage exists when input and output already have the same form; that audio is not
  // copied here, and the call returns -1.
  if (!m_resampler) return -1;
  return runStereo(src, srcSize, dst, dstCapacity);
}

// Hands inFrames frames to FFmpeg and takes at most dstFrames out; FFmpeg
// keeps the input it could not turn into output yet. Bytes out, or -1.
int CZeResampleContext::convert(const uint8_t* in, int inFrames, uint8_t* dst, int dstFrames) {
  // One plane pointer on each side, so the samples of all channels must be interleaved in a single
  // buffer.
  const uint8_t* inPlanes[1] = {in};
  uint8_t* outPlanes[1] = {dst};
  // swr_convert counts samples per channel, that is frames, so the result is multiplied by the
  // frame size.
  int n = swr_convert(m_resampler.get(), outPlanes, dstFrames, inPlanes, inFrames);
  if (n < 0) return -1;
  return n * outputFrameBytes();
}

int CZeResampleContext::runStereo(const uint8_t* src, int srcSize, uint8_t* dst,
                                  int dstCapacity) {
  int inFrameBytes = bytesPerSample(m_inputFormat) * m_inputChannels;
  if (inFrameBytes <= 0) return -1;
  // Both divisions round down: 1003 bytes of 16-bit stereo are 250 frames, and the odd 3 bytes are
  // ignored.
  return convert(src, srcSize / inFrameBytes, dst, dstCapacity / outputFrameBytes());
}

// Allocated on first use and kept for later blocks. Running out of memory becomes false here, so
// Run returns -1 instead of throwing.
bool CZeResampleContext::ensureMixBuffer() {
  if (m_mixBuffer) return true;
  try {
    m_mixBuffer.reset(new uint8_t[kMixBufferBytes]);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Failed to allcoate resample buffer.");
    return false;
  }
  return true;
}

int CZeResampleContext::runMixedResampled(const uint8_t* src, int srcSize, uint8_t* dst,
                                          int dstCapacity) {
  if (!ensureMixBuffer()) return -1;
  int inFrameBytes = ZeDownmixInputFrameBytes(m_inputFormat, m_inputChannels);
  int frames = srcSize / inFrameBytes;
  int outFrameBytes = outputFrameBytes();
  int produced = 0;
  int done = 0;
  // At least one pass, so that an empty block still hands out what the
  // resampler holds.
  do {
    // 300000 frames are handled as 144000, 144000 and 12000.
    int chunk = std::min(frames - done, kMixBufferFrames);
    ZeDownmixToStereoS16(src + static_cast<size_t>(done) * inFrameBytes, m_inputFormat,
                         m_inputChannels, chunk, m_mixBuffer.get());
    // Once the destination is full the room passed is 0 frames, yet the remaining chunks must
    // still be fed so that the resampler keeps them for later calls.
    int n = convert(m_mixBuffer.get(), chunk, dst + produced,
                    (dstCapacity - produced) / outFrameBytes);
    if (n < 0) return -1;
    produced += n;
    done += chunk;
  } while (done < frames);
  return produced;
}

int CZeResampleContext::runMixedDirect(const uint8_t* src, int srcSize, uint8_t* dst,
                                       int dstCapacity) {
  int inFrameBytes = ZeDownmixInputFrameBytes(m_inputFormat, m_inputChannels);
  int frames = srcSize / inFrameBytes;
  // Older audio goes out first. If it fills the destination, fitting becomes 0 and the whole new
  // block is queued behind what still waits, which keeps the stream in order.
  int produced = takePending(dst, dstCapacity);
  int fitting = std::min(frames, (dstCapacity - produced) / kMixFrameBytes);
  ZeDownmixToStereoS16(src, m_inputFormat, m_inputChannels, fitting, dst + produced);
  produced += fitting * kMixFrameBytes;
  int rest = frames - fitting;
  // With room for 1024 frames, nothing waiting and 1500 coming in, 1024 are mixed straight into
  // dst and 476 frames, 1904 bytes, are added to m_pending.
  if (rest > 0) {
    size_t kept = m_pending.size();
    try {
      m_pending.resize(kept + static_cast<size_t>(rest) * kMixFrameBytes);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    ZeDownmixToStereoS16(src + static_cast<size_t>(fitting) * inFrameBytes, m_inputFormat,
                         m_inputChannels, rest, m_pending.data() + kept);
  }
  return produced;
}

int CZeResampleContext::takePending(uint8_t* dst, int dstCapacity) {
  // Rounded down to whole 4-byte frames, so a left and right pair is never split between two
  // calls.
  size_t room = static_cast<size_t>(dstCapacity / kMixFrameBytes) * kMixFrameBytes;
  size_t count = std::min(m_pending.size(), room);
  if (count == 0) return 0;
  memcpy(dst, m_pending.data(), count);
  // What did not fit moves to the front and leads the next call's output.
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
  return static_cast<int>(count);
}

int CZeResampleContext::Flush(uint8_t* dst, int dstCapacity) {
  if (m_refused || !dst || dstCapacity < 0) return -1;
  // Without a resampler, m_pending is the only place where audio can be waiting.
  if (!m_resampler) return takePending(dst, dstCapacity);
  uint8_t* outPlanes[1] = {dst};
  // A null input tells FFmpeg that the stream has ended, so it releases the samples its filter was
  // holding back for more input.
  int n = swr_convert(m_resampler.get(), outPlanes, dstCapacity / outputFrameBytes(), nullptr, 0);
  if (n < 0) return -1;
  return n * outputFrameBytes();
}
