/*
 * Turns the library's profile catalogue into plain Python lists and dicts. profiles() has the
 * library load the entries, and profileDict builds one dict for each, calling videoDict and
 * audioDict for the encoders inside. Nothing is kept between calls, so each call loads again and
 * returns new dicts. The GIL stays held throughout, because nearly every step creates Python
 * objects.
 */
#include "catalogue_binding.h"

#include <pybind11/stl.h>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/catalogue/profile_builder.h>

#include "errors.h"
#include "python_paths.h"

namespace py = pybind11;

namespace {

// Python sees None for a value the catalogue leaves empty. The explicit py::object gives both
// branches of the conditional one type.
py::object textOrNone(const std::string& text) { return text.empty() ? py::object(py::none()) : py::str(text); }

py::dict videoDict(const ZeCatalogueVideo& v) {
  py::dict d;
  d["codec"] = v.codec;
  d["resolutions"] = v.resolutions;
  d["default_resolution"] = v.defaultResolution;
  d["frame_rates"] = v.frameRates;
  d["default_frame_rate"] = v.defaultFrameRate;
  d["bitrates"] = v.bitrates;
  d["default_bitrate"] = v.defaultBitrate;
  d["interlaced"] = v.interlaced;
  return d;
}

py::dict audioDict(const ZeCatalogueAudio& a) {
  py::dict d;
  d["codec"] = a.codec;
  d["sample_rates"] = a.sampleRates;
  d["default_sample_rate"] = a.defaultSampleRate;
  d["channels"] = a.channels;
  d["default_channels"] = a.defaultChannels;
  d["bitrates"] = a.bitrates;
  d["default_bitrate"] = a.defaultBitrate;
  d["sample_formats"] = a.sampleFormats;
  return d;
}

py::dict profileDict(const ZeCatalogueProfile& p) {
  py::dict d;
  d["name"] = p.name;
  d["title"] = p.title;
  d["container"] = p.container;
  d["extensions"] = p.extensions;
  d["default_for"] = p.defaultFor;
  py::list video, audio;
  for (const ZeCatalogueVideo& v : p.video) video.append(videoDict(v));
  for (const ZeCatalogueAudio& a : p.audio) audio.append(audioDict(a));
  d["video"] = video;
  d["audio"] = audio;
  d["pixel_aspect"] = textOrNone(p.pixelAspect);
  d["norm"] = textOrNone(p.norm);
  // One string decides both keys: an empty reason gives available True and unavailable_reason
  // None, while text gives False and that text.
  const std::string why = ZeProfileUnavailableReason(p);
  d["available"] = why.empty();
  d["unavailable_reason"] = textOrNone(why);
  d["ffmpeg_equivalent"] = textOrNone(p.ffmpegEquivalent);
  return d;
}

py::list profiles(const py::object& catalogue) {
  const std::string path = catalogue.is_none() ? ZeDefaultCataloguePath() : ZePyPathBytes(catalogue);
  std::vector<ZeCatalogueProfile> entries;
  std::string error;
  // A failed load raises before the list is built, so a caller gets the whole catalogue or an
  // Error.
  if (!ZeLoadCatalogue(path, entries, error)) throw ZePyError(error);
  py::list list;
  for (const ZeCatalogueProfile& p : entries) list.append(profileDict(p));
  return list;
}

}  // namespace

void ZePyBindCatalogue(py::module_& m) {
  m.def("profiles", &profiles, py::arg("catalogue") = py::none(),
        "The profiles of the catalogue (the library's own profiles.json unless a file is\n"
        "named), in catalogue order, each a dict: name, title, container, extensions,\n"
        "default_for (the extensions it is the default of), video and audio (the\n"
        "encoders it offers, each with its lists and defaults), pixel_aspect, norm,\n"
        "available, unavailable_reason, ffmpeg_equivalent. Raises Error when the\n"
        "catalogue cannot be read.");
}
