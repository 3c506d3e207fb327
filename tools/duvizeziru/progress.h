// Conversion progress for people (a terminal line) or programs (JSON lines).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

enum class ProgressMode { None, Bar, Json };

// "bar", "json", "none", or "" for the default: a bar on a terminal, else none.
bool ParseProgressMode(const std::string& text, ProgressMode& mode);

// Programs read JSON events on standard output (see
// SendJsonEventsToStandardError), one object a line; people read the bar on
// standard error.
class ProgressReporter {
public:
  // totalSeconds: the length of what is converted (0 when unknown).
  ProgressReporter(ProgressMode mode, double totalSeconds);
  // doneSeconds: output time written so far; frames: pictures written;
  // elapsed: wall time since converting began. Prints at most a few times
  // a second.
  void update(double doneSeconds, int64_t frames, double elapsed);
  // The final figures: the bar's last line, or a last progress event (the
  // command's "done" event follows it, see RunEvents).
  void finish(double doneSeconds, int64_t frames, double elapsed, bool ok);

private:
  void print(double doneSeconds, int64_t frames, double elapsed, bool final, bool ok);

  ProgressMode m_mode;
  double m_total;
  FILE* m_out;
  std::chrono::steady_clock::time_point m_last;
};

// The start and done events of one run in JSON progress. The start event
// comes first, once; the done event comes last, always (also when the run
// fails before anything is converted) with ok, exit_status and, on failure,
// error. Events of a batch's file carry its input as "file".
class RunEvents {
public:
  explicit RunEvents(bool enabled) : m_enabled(enabled) {}
  bool enabled() const { return m_enabled; }
  // What the run is about (input, output, profile), for the start event.
  void note(const nlohmann::json& fields) {
    for (auto& item : fields.items()) m_about[item.key()] = item.value();
  }
  // Sends the start event with what was noted, once.
  void start();
  // fields: the run's figures; a start with the fields known so far is sent
  // first when none was.
  void done(int status, const std::string& error, const nlohmann::json& fields);

private:
  bool m_enabled;
  bool m_started = false;
  nlohmann::ordered_json m_about = nlohmann::ordered_json::object();
};

// JSON events go to standard output, unless the output file itself is
// written there: then they move to standard error so they cannot end up
// inside the file. Chosen once, before the first event.
void SendJsonEventsToStandardError();

// Prints one event at once, its keys in the order given.
void EmitJsonEvent(const nlohmann::ordered_json& event);
