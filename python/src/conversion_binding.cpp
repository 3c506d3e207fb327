/*
 * Runs one conversion or one probe for Python. convert() turns the keyword options into settings,
 * runs the job with the GIL released and returns the outcome as a dict; a job that fails is
 * reported by the status in that dict, while a bad option raises before the job exists. During the
 * run, ProgressRelay takes the GIL back to call the host's callback and to notice signals, and it
 * keeps the exception that stopped the job. probe() releases the GIL in the same way but raises on
 * failure.
 */
#include "conversion_binding.h"

#include <stdio.h>

#include <chrono>

#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/conversion/media_source.h>

#include "errors.h"
#include "library_messages.h"
#include "python_paths.h"

namespace py = pybind11;

namespace {

// A name's index here is the number stored in the settings, from highest as 0 to lowest as 4. The
// order carries meaning, and the loop bound in readQuality has to match the length.
const char* const kQualities[] = {"highest", "high", "normal", "low", "lowest"};

std::string describe(const py::handle& value) { return py::repr(value).cast<std::string>(); }

void readSize(const py::handle& value, ZeProfileChoices& choices) {
  bool read = false;
  // Strings are tested first because a Python str is also a sequence: '12' would otherwise enter
  // the pair branch.
  if (py::isinstance<py::str>(value)) {
    char tail = 0;
    // The %c catches trailing text. '720x576' fills two items and passes, '720x576p' fills three
    // and is refused, and '720' fills only one.
    read = sscanf(value.cast<std::string>().c_str(), "%dx%d%c", &choices.width, &choices.height, &tail) == 2;
  } else if (py::isinstance<py::sequence>(value) && py::len(value) == 2) {
    choices.width = value[py::int_(0)].cast<int>();
    choices.height = value[py::int_(1)].cast<int>();
    read = true;
  }
  if (!read) throw ZePyError("size wants (width, height) or 'WIDTHxHEIGHT', not " + describe(value));
}

void readQuality(const py::handle& value, ZeProfileChoices& choices) {
  const std::string name = py::str(value).cast<std::string>();
  for (int i = 0; i < 5; ++i) {
    if (name == kQualities[i]) {
      choices.quality = i;
      return;
    }
  }
  throw ZePyError("quality is one of highest, high, normal, low, lowest, not " + describe(value));
}

ZeOverwritePolicy readOverwrite(const py::handle& value) {
  // Only real bools match here. The numbers 0 and 1 fall through to the error.
  if (py::isinstance<py::bool_>(value))
    return value.cast<bool>() ? ZeOverwritePolicy::Overwrite : ZeOverwritePolicy::Refuse;
  if (py::isinstance<py::str>(value) && value.cast<std::string>() == "rename") return ZeOverwritePolicy::Rename;
  throw ZePyError("overwrite is True, False or 'rename', not " + describe(value));
}

// A stream index, None leaving the choice to the job.
long long readStream(const py::handle& value) {
  return value.is_none() ? ZeConversionSettings::kAutomaticStream : value.cast<long long>();
}

// A path, None for none.
std::string readOptionalPath(const py::handle& value) {
  return value.is_none() ? "" : ZePyPathBytes(py::reinterpret_borrow<py::object>(value));
}

ZeSubtitleMode readSubtitleMode(const py::handle& value) {
  // The comparison is exact and by text, so Python's None, which reads as 'None', is refused; the
  // word 'none' is required.
  const std::string name = py::str(value).cast<std::string>();
  if (name == "soft") return ZeSubtitleMode::Soft;
  if (name == "burn") return ZeSubtitleMode::Burn;
  if (name == "none") return ZeSubtitleMode::None;
  throw ZePyError("subtitles is one of soft, burn, none, not " + describe(value));
}

// Frames per second as the catalogue names them: 25 and 25.0 both "25".
std::string frameRateName(const py::handle& value) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  const double rate = value.cast<double>();
  char text[32];
  // %g keeps six significant digits and drops trailing zeros, so 30000/1001 becomes "29.97". A
  // string skips this step and must already be spelled as the catalogue spells it.
  snprintf(text, sizeof(text), "%g", rate);
  return text;
}

// A DVD title's chapters: one number, or a (first, last) pair.
void readChapters(const py::handle& value, ZeTitleChoice& choice) {
  if (value.is_none()) return;
  if (py::isinstance<py::int_>(value)) {
    choice.firstChapter = choice.lastChapter = value.cast<int>();
    return;
  }
  // Anything that is not a pair of ints throws cast_error here, which readSettings turns into a
  // TypeError naming the option.
  auto pair = value.cast<std::pair<int, int>>();
  choice.firstChapter = pair.first;
  choice.lastChapter = pair.second;
}

// Stores one keyword in the settings. Where None has a meaning it is mapped by hand, such as -1
// for duration and 0 for title; None for start or bitrate fails its cast and ends as a TypeError.
void readOption(const std::string& key, const py::handle& value, ZeConversionSettings& s) {
  if (key == "size") readSize(value, s.choices);
  else if (key == "frame_rate") s.choices.frameRate = frameRateName(value);
  else if (key == "bitrate") s.choices.videoBitrate = value.cast<long long>();
  else if (key == "audio_bitrate") s.choices.audioBitrate = value.cast<long long>();
  else if (key == "quality") readQuality(value, s.choices);
  else if (key == "audio_stream") s.audioStream = readStream(value);
  else if (key == "subtitle_stream") s.subtitleStream = readStream(value);
  else if (key == "burn_subtitles") s.burnSubtitles = value.cast<bool>();
  else if (key == "subtitles") s.subtitles = readSubtitleMode(value);
  else if (key == "subtitle_file") s.subtitleFile = readOptionalPath(value);
  else if (key == "subtitle_charset") s.subtitleCharset = value.is_none() ? "" : value.cast<std::string>();
  else if (key == "deinterlace") s.deinterlace = value.cast<bool>();
  else if (key == "start") s.startSeconds = value.cast<double>();
  else if (key == "duration") s.durationSeconds = value.is_none() ? -1 : value.cast<double>();
  else if (key == "overwrite") s.overwrite = readOverwrite(value);
  else if (key == "title") s.title.title = value.is_none() ? 0 : value.cast<int>();
  else if (key == "chapters") readChapters(value, s.title);
  else throw py::type_error("convert() got an unexpected keyword argument '" + key + "'");
}

ZeConversionSettings readSettings(const py::object& profile, const py::dict& options) {
  ZeConversionSettings s;
  if (!profile.is_none()) s.profileName = profile.cast<std::string>();
  for (const auto& item : options) {
    const std::string key = item.first.cast<std::string>();
    // Only failed casts are reworded, since their own text does not name the option. The ZePyError
    // texts of the read functions and the TypeError for an unknown key pass through unchanged.
    try {
      readOption(key, item.second, s);
    } catch (const py::cast_error&) {
      throw py::type_error("convert(): " + describe(item.second) + " is no value for " + key);
    }
  }
  return s;
}

// Runs on the job's thread, which holds no GIL. The host's callback gets the
// fraction done; without one, the interpreter still gets the chance to
// notice Ctrl-C now and then.
class ProgressRelay {
public:
  explicit ProgressRelay(py::object callback) : m_callback(std::move(callback)) {}

  bool operator()(const ZeConversionProgress& progress) {
    // This test runs before the GIL is taken, which is possible because is_none() only compares a
    // pointer. Without a callback the GIL is thus taken at most once per 100 ms; with one, it is
    // taken on every report.
    if (m_callback.is_none() && !dueForSignals()) return true;
    py::gil_scoped_acquire locked;
    // A nonzero result means a Python exception is pending, such as KeyboardInterrupt.
    // Constructing error_already_set takes it out of the interpreter, so it can be kept for the
    // result.
    if (PyErr_CheckSignals() != 0) return keep(py::error_already_set());
    if (m_callback.is_none()) return true;
    try {
      py::object answer = m_callback(progress.fraction);
      // Only a returned False stops the job. None, which a callback without a return statement
      // gives, and 0 both let it go on.
      return !(py::isinstance<py::bool_>(answer) && !answer.cast<bool>());
    } catch (py::error_already_set& e) {
      // The exception becomes a plain false, so it does not unwind through the job's own code. The
      // GIL is still held here, as keep() needs for its Python references.
      return keep(std::move(e));
    }
  }

  // The exception the callback (or Ctrl-C) stopped the job with; null when none.
  py::object exception() const { return m_exception; }

private:
  bool keep(py::error_already_set&& e) {
    // The first one tells why the job stopped.
    if (m_exception.is_none()) m_exception = e.value();
    return false;
  }
  // True at most once per 100 ms. After a check at 0 ms, a call at 40 ms gives false, and one at
  // 120 ms gives true and restarts the interval.
  bool dueForSignals() {
    auto now = std::chrono::steady_clock::now();
    if (now - m_lastSignalCheck < std::chrono::milliseconds(100)) return false;
    m_lastSignalCheck = now;
    return true;
  }

  py::object m_callback;
  py::object m_exception = py::none();
  std::chrono::steady_clock::time_point m_lastSignalCheck{};
};

const char* statusName(ZeConversionStatus status) {
  switch (status) {
    case ZeConversionStatus::Ok: return "ok";
    case ZeConversionStatus::Cancelled: return "cancelled";
    case ZeConversionStatus::Refused: return "refused";
    default: return "failed";
  }
}

py::dict convert(const py::object& source, const py::object& target, const py::object& profile,
                 const py::object& progress, const py::dict& options) {
  ZeConversionSettings settings = readSettings(profile, options);
  CZeConversion job(ZePyPathBytes(source), ZePyPathBytes(target));
  job.setSettings(settings);
  ProgressRelay relay(progress);
  // The lambda refers to relay instead of copying it. A copy would keep the exception in itself,
  // and relay.exception() below would return None.
  job.setProgressCallback([&relay](const ZeConversionProgress& p) { return relay(p); });
  ZeConversionOutcome outcome;
  ZePyMessageCapture messages;
  {
    // The inner block ends the release before the dict is built, since creating Python objects
    // needs the GIL.
    py::gil_scoped_release unlocked;
    outcome = job.run();
  }
  py::dict d;
  d["status"] = statusName(outcome.status);
  // On any status but Ok, the captured errors go into the message. On success they stay in the
  // capture, which prints them when this function returns.
  d["message"] = outcome.status == ZeConversionStatus::Ok ? outcome.message : messages.Explain(outcome.message);
  d["path"] = outcome.writtenPath.empty() ? py::object(py::none()) : ZePyPathFromBytes(outcome.writtenPath);
  d["profile"] = outcome.profileName;
  d["seconds"] = outcome.seconds;
  d["pictures"] = outcome.pictures;
  d["audio_samples"] = outcome.audioSamples;
  d["exception"] = relay.exception();
  return d;
}

std::string probe(const py::object& path) {
  // The path is converted while the GIL is held, so the released block below works on C++ strings
  // alone.
  const std::string bytes = ZePyPathBytes(path);
  std::string json, error;
  ZePyMessageCapture messages;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = ZeProbeMediaJson(bytes, json, error);
  }
  if (!read) throw ZePyError(messages.Explain(error));
  return json;
}

}  // namespace

void ZePyBindConversion(py::module_& m) {
  // No argument names are given, so the caller passes all five by position, with the options as
  // one dict.
  m.def("_convert", &convert);
  m.def("_probe_json", &probe);
}
