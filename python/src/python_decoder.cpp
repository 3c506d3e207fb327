/*
 * Gives Python threads access to one CZeDecoder, one call at a time. Most methods open an Access,
 * which holds the mutex for the whole call and throws when a closed decoder is used through it.
 * Opening, stream changes, seeking and decoding run with the GIL released, so other Python threads
 * keep running. Pictures pass through the shared m_rgb, which is filled and turned into an array
 * under the same mutex.
 */
#include "python_decoder.h"

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/api/last_error.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/video_frame.h>

#include "errors.h"
#include "library_messages.h"

namespace py = pybind11;

namespace {

// Indexed by ZeStreamKind, as is choices in the constructor, so both orders must match the enum's
// values.
const char* const kKindNames[ZE_STREAM_KIND_COUNT] = {"video", "audio", "subtitle"};

// This and the next three functions map a kind to the decoder's separate calls. Their default
// branch is the subtitle one, so an added kind would need its own case in each.
int streamCount(CZeDecoder& d, ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return d.GetVideoStreamCount();
    case ZE_STREAM_KIND_AUDIO: return d.GetAudioStreamCount();
    default: return d.GetSubtitleStreamCount();
  }
}

const ZeWChar* streamName(CZeDecoder& d, ZeStreamKind kind, int index) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return d.GetVideoStreamName(index);
    case ZE_STREAM_KIND_AUDIO: return d.GetAudioStreamName(index);
    default: return d.GetSubtitleStreamName(index);
  }
}

int chosenStream(CZeDecoder& d, ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return d.GetVideoStreamIndex();
    case ZE_STREAM_KIND_AUDIO: return d.GetAudioStreamIndex();
    default: return d.GetSubtitleStreamIndex();
  }
}

bool chooseStream(CZeDecoder& d, ZeStreamKind kind, int index) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return d.SetVideoStreamIndex(index);
    case ZE_STREAM_KIND_AUDIO: return d.SetAudioStreamIndex(index);
    default: return d.SetSubtitleStreamIndex(index);
  }
}

}  // namespace

// Lock and closed check for one call. The check is made at each use, under the lock, so a Close on
// another thread cannot come between the check and the decoder call.
class ZePyDecoder::Access {
public:
  explicit Access(ZePyDecoder& owner) : m_owner(owner) {
    // The GIL must be given up before waiting. The thread that holds the mutex may need the GIL to
    // finish its call, and waiting with it held would deadlock both.
    py::gil_scoped_release unlocked;
    m_lock = std::unique_lock<std::mutex>(owner.m_mutex);
  }
  CZeDecoder& operator*() const {
    if (!m_owner.m_decoder) throw ZePyError("the decoder is closed");
    return *m_owner.m_decoder;
  }
  CZeDecoder* operator->() const { return &**this; }

private:
  ZePyDecoder& m_owner;
  std::unique_lock<std::mutex> m_lock;
};

// The file is opened with the raw bytes. m_shownPath is a copy passed through UTF-16 to make it
// valid UTF-8 for error texts.
ZePyDecoder::ZePyDecoder(const std::string& pathBytes, int video, int audio, int subtitle)
    : m_shownPath(ZeUtf16ToUtf8(ZeUtf8ToUtf16(pathBytes))) {
  ZePyMessageCapture messages;
  std::string error;
  {
    py::gil_scoped_release unlocked;
    m_decoder = ZeOpenSource(pathBytes, error);
  }
  if (!m_decoder) throw ZePyError(messages.Explain(error));
  const int choices[ZE_STREAM_KIND_COUNT] = {video, audio, subtitle};
  for (int kind = 0; kind < ZE_STREAM_KIND_COUNT; ++kind) {
    // Skips -2, the sign for keeping the library's own choice. ChooseStream locks the mutex
    // itself, so the constructor must not hold it here.
    if (choices[kind] >= -1) ChooseStream(static_cast<ZeStreamKind>(kind), choices[kind]);
  }
}

// Waits for a call in progress on another thread, then destroys the decoder. A second call moves a
// null pointer and does nothing.
void ZePyDecoder::Close() {
  std::unique_ptr<CZeDecoder> closing;
  py::gil_scoped_release unlocked;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The destructor joins the decoding threads: no GIL while it waits.
  closing = std::move(m_decoder);
  closing.reset();
}

bool ZePyDecoder::IsClosed() {
  py::gil_scoped_release unlocked;
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_decoder;
}

std::vector<std::string> ZePyDecoder::StreamNames(ZeStreamKind kind) {
  Access d(*this);
  std::vector<std::string> names;
  const int count = streamCount(*d, kind);
  for (int i = 0; i < count; ++i) {
    const ZeWChar* name = streamName(*d, kind, i);
    // A stream without a name still gets an entry, so positions in the list stay equal to stream
    // indices.
    names.push_back(name ? ZeUtf16ToUtf8(name) : std::string());
  }
  return names;
}

int ZePyDecoder::ChosenStream(ZeStreamKind kind) {
  Access d(*this);
  return chosenStream(*d, kind);
}

void ZePyDecoder::ChooseStream(ZeStreamKind kind, int index) {
  Access d(*this);
  if (index < -1) throw ZePyError(std::string(kKindNames[kind]) + " stream index must be -1 (off) or more");
  ZePyMessageCapture messages;
  bool chosen;
  {
    py::gil_scoped_release unlocked;
    chosen = chooseStream(*d, kind, index);
  }
  if (chosen) return;
  const int count = streamCount(*d, kind);
  // The cause is worked out only after a refusal. Indices start at 0, so with two streams index 2
  // is reported as missing, while a refused index 1 is reported as one that cannot be decoded.
  if (index >= count)
    throw ZePyError(messages.Explain("'" + m_shownPath + "' has no " + kKindNames[kind] + " stream " +
                                     std::to_string(index) + " (it has " + std::to_string(count) + ")"));
  throw ZePyError(messages.Explain("cannot decode " + std::string(kKindNames[kind]) + " stream " +
                                   std::to_string(index) + " of '" + m_shownPath + "'"));
}

double ZePyDecoder::Length() {
  Access d(*this);
  // From the start of the streams, as the converter's info reports it.
  const long long length = d->GetFileLength() - d->GetTimeOrigin();
  return length > 0 ? double(length) / ZE_TIME_UNITS_PER_SECOND : 0.0;
}

int ZePyDecoder::Width() {
  Access d(*this);
  return d->GetVideoCodecWidth();
}

int ZePyDecoder::Height() {
  Access d(*this);
  return d->GetVideoCodecHeight();
}

int ZePyDecoder::DisplayWidth() {
  Access d(*this);
  return d->GetVideoDisplayWidth();
}

double ZePyDecoder::FrameRate() {
  Access d(*this);
  // The exact rate from the frame duration: the library's rounded rate reads
  // 29.0 for 29.97 material.
  const long long duration = d->GetVideoFrameDuration();
  // In 100 ns units, a duration of 400000 gives 25.0 and 333667 gives about 29.97. A zero duration
  // falls back to the rounded rate, which also avoids dividing by zero.
  return duration > 0 ? double(ZE_TIME_UNITS_PER_SECOND) / duration : d->GetVideoFrameRate();
}

int ZePyDecoder::SampleRate() {
  Access d(*this);
  return d->AudioStreamValidate() ? d->GetAudioSampleRate() : 0;
}

int ZePyDecoder::Channels() {
  Access d(*this);
  return d->AudioStreamValidate() ? d->GetAudioSampleChannel() : 0;
}

// The caller holds the mutex, which guards m_started.
void ZePyDecoder::startOnce() {
  if (m_started) return;
  m_decoder->StartDecoder();
  m_started = true;
}

py::object ZePyDecoder::NextVideoFrame() {
  Access d(*this);
  int64_t timestamp = 0;
  bool converted = false;
  CZeVideoFrame* frame = nullptr;
  {
    py::gil_scoped_release unlocked;
    startOnce();
    frame = d->GetNextVideoFrame();
    if (frame) {
      timestamp = frame->GetTimestamp();
      // The timestamp and the picture are taken before the frame is given back, because its slot
      // can then be filled with another picture.
      converted = m_rgb.Take(*frame);
      frame->SignalSemaSucceed();
    }
  }
  if (!frame) return py::none();
  // The frame has already been returned by now, so a failed conversion does not hold up the queue
  // and a later call can go on with the next one.
  if (!converted) throw ZePyError("cannot convert a picture of '" + m_shownPath + "' to RGB");
  return py::make_tuple(double(timestamp) / ZE_TIME_UNITS_PER_SECOND, m_rgb.ToArray());
}

bool ZePyDecoder::Seek(double seconds) {
  Access d(*this);
  // Written as a negated >= so that NaN is refused too; seconds < 0 would let it through.
  if (!(seconds >= 0)) throw ZePyError("cannot seek to " + std::to_string(seconds) + " s");
  py::gil_scoped_release unlocked;
  const bool moved = d->SeekMediaFile(static_cast<long long>(seconds * ZE_TIME_UNITS_PER_SECOND));
  // On first use the seek comes before the start, so decoding begins at the new place. The start
  // also follows a refused seek, so that pictures can still be read.
  startOnce();
  return moved;
}

py::array_t<uint8_t> ZePyDecoder::Snapshot(double seconds) {
  Access d(*this);
  if (!(seconds >= 0)) throw ZePyError("cannot take a picture at " + std::to_string(seconds) + " s");
  if (!d->VideoStreamValidate())
    throw ZePyError("cannot take a picture of '" + m_shownPath + "': no video stream is chosen");
  ZePyMessageCapture messages;
  std::string why;
  bool converted = false;
  {
    py::gil_scoped_release unlocked;
    // It seeks and starts the decoder itself.
    CZeVideoFrame* picture = ZeGetPictureAt(static_cast<int64_t>(seconds * ZE_TIME_UNITS_PER_SECOND), &*d);
    if (picture) {
      converted = m_rgb.Take(*picture);
      // This picture belongs to the caller and is destroyed, unlike a frame from
      // GetNextVideoFrame, which is given back with SignalSemaSucceed.
      ZeDestroyVideoFrame(picture);
    } else {
      why = ZeGetLastErrorUtf8();
      // An empty why means success below, so a failure without a library message needs this text
      // to be noticed.
      if (why.empty()) why = "no picture decodes at that time";
    }
  }
  if (!why.empty()) throw ZePyError(messages.Explain("cannot take a picture of '" + m_shownPath + "': " + why));
  if (!converted) throw ZePyError("cannot convert a picture of '" + m_shownPath + "' to RGB");
  return m_rgb.ToArray();
}
