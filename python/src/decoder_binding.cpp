/*
 * Declares the Python class _Decoder on top of ZePyDecoder. The constructor lambda converts the
 * path and the stream choices; the other entries only forward. Locking, GIL handling and error
 * checks belong to ZePyDecoder, so a new entry should call a method there and not reach for the
 * decoder itself.
 */
#include "decoder_binding.h"

#include <pybind11/stl.h>

#include <duvizeziru/decoder/packet_queue.h>

#include "python_decoder.h"
#include "python_paths.h"

namespace py = pybind11;

namespace {

// Below -1: keep the library's own choice of video stream.
const int kLibraryChoice = -2;

// Adds a read-only list of names and a writable index for one kind. With kind as a template
// argument the lambdas need no capture. Assigning the index calls ChooseStream, so it can raise
// Error.
template <ZeStreamKind kind>
void bindKind(py::class_<ZePyDecoder>& c, const char* names, const char* chosen) {
  c.def_property_readonly(names, [](ZePyDecoder& d) { return d.StreamNames(kind); });
  c.def_property(chosen, [](ZePyDecoder& d) { return d.ChosenStream(kind); },
                 [](ZePyDecoder& d, int index) { d.ChooseStream(kind, index); });
}

}  // namespace

void ZePyBindDecoder(py::module_& m) {
  py::class_<ZePyDecoder> c(m, "_Decoder");
  c.def(py::init([](const py::object& path, const py::object& video, int audio, int subtitle) {
          // None becomes -2, which the ZePyDecoder constructor skips, while an explicit -1 turns
          // video off. Audio and subtitles default to -1, so they stay off unless asked for.
          return new ZePyDecoder(ZePyPathBytes(path), video.is_none() ? kLibraryChoice : video.cast<int>(),
                                 audio, subtitle);
        }),
        py::arg("path"), py::arg("video_stream") = py::none(), py::arg("audio_stream") = -1,
        py::arg("subtitle_stream") = -1);
  c.def("close", &ZePyDecoder::Close);
  c.def_property_readonly("closed", &ZePyDecoder::IsClosed);
  bindKind<ZE_STREAM_KIND_VIDEO>(c, "video_streams", "video_stream");
  bindKind<ZE_STREAM_KIND_AUDIO>(c, "audio_streams", "audio_stream");
  bindKind<ZE_STREAM_KIND_SUBTITLE>(c, "subtitle_streams", "subtitle_stream");
  c.def_property_readonly("length", &ZePyDecoder::Length);
  c.def_property_readonly("width", &ZePyDecoder::Width);
  c.def_property_readonly("height", &ZePyDecoder::Height);
  c.def_property_readonly("display_width", &ZePyDecoder::DisplayWidth);
  c.def_property_readonly("frame_rate", &ZePyDecoder::FrameRate);
  c.def_property_readonly("sample_rate", &ZePyDecoder::SampleRate);
  c.def_property_readonly("channels", &ZePyDecoder::Channels);
  c.def("_next_video_frame", &ZePyDecoder::NextVideoFrame);
  c.def("seek", &ZePyDecoder::Seek, py::arg("seconds"),
        "Continues decoding from the key frame at or before seconds. False when the file\n"
        "cannot seek there; pictures then continue from where they were.");
  c.def("snapshot", &ZePyDecoder::Snapshot, py::arg("seconds"),
        "The picture shown at seconds (past the end, the last one) as an array like\n"
        "video_frames() gives. Decoding continues after that picture.");
  // These are class attributes, readable without an open decoder.
  c.def_readonly_static("max_queued_packets", &CZePacketQueue::kMaxPackets);
  c.def_readonly_static("max_queued_bytes", &CZePacketQueue::kMaxBytes);
}
