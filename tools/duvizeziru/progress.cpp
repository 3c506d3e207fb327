/*
 * Turns conversion figures into a redrawn terminal line or into JSON lines, and brackets a JSON
 * run with its start and done events. Throttled updates and the final report share one formatter,
 * so they use the same arithmetic. The JSON destination is a file-wide setting that each reporter
 * copies when it is constructed but standalone events look up on every call, so it has to be set
 * before a reporter exists.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>

#include "json_output.h"

namespace {
FILE* g_jsonEvents = nullptr;  // null: standard output
const double kLongestEta = 99 * 3600 + 59 * 60 + 59;

FILE* jsonEventStream() { return g_jsonEvents ? g_jsonEvents : stdout; }
}  // namespace

void SendJsonEventsToStandardError() { g_jsonEvents = stderr; }

bool ParseProgressMode(const std::string& text, ProgressMode& mode) {
  if (text.empty()) {
    // Standard error is tested because the bar is drawn there; redirecting standard output alone
    // keeps the bar.
    mode = isatty(STDERR_FILENO) ? ProgressMode::Bar : ProgressMode::None;
  } else if (text == "bar") {
    mode = ProgressMode::Bar;
  } else if (text == "json") {
    mode = ProgressMode::Json;
  } else if (text == "none") {
    mode = ProgressMode::None;
  } else {
    // An unrecognised word leaves the caller's mode untouched.
    return false;
  }
  return true;
}

ProgressReporter::ProgressReporter(ProgressMode mode, double totalSeconds)
    : m_mode(mode), m_total(totalSeconds > 0 ? totalSeconds : 0),
      m_out(mode == ProgressMode::Json ? jsonEventStream() : stderr) {
  // Backdated by a second, more than either throttle interval, so the first update prints without
  // waiting.
  m_last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
}

void ProgressReporter::update(double doneSeconds, int64_t frames, double elapsed) {
  if (m_mode == ProgressMode::None) return;
  auto now = std::chrono::steady_clock::now();
  if (now - m_last < std::chrono::milliseconds(m_mode == ProgressMode::Bar ? 200 : 500)) return;
  m_last = now;
  print(doneSeconds, frames, elapsed, false, true);
}

// Both modes show the final figures once more, whenever the last update was.
void ProgressReporter::finish(double doneSeconds, int64_t frames, double elapsed, bool ok) {
  if (m_mode == ProgressMode::None) return;
  print(doneSeconds, frames, elapsed, true, ok);
}

void ProgressReporter::print(double doneSeconds, int64_t frames, double elapsed, bool final, bool ok) {
  // Zero elapsed time or an unknown total gives 0 here instead of a division by zero.
  double fps = elapsed > 0 ? frames / elapsed : 0;
  double speed = elapsed > 0 ? doneSeconds / elapsed : 0;
  double percent = m_total > 0 ? 100.0 * doneSeconds / m_total : 0;
  if (percent > 100) percent = 100;
  // With 100 s in total, 25 s done and 10 s elapsed, speed is 2.5 and 30 s are left.
  double left = speed > 0 && m_total > doneSeconds ? (m_total - doneSeconds) / speed : 0;
  // A slow start on a long input can promise years: the clock shows at
  // most 99:59:59, and the cast below stays within an int.
  left = std::min(left, kLongestEta);

  if (m_mode == ProgressMode::Json) {
    fprintf(m_out,
            "{\"event\":\"progress\",\"percent\":%.1f,\"seconds_done\":%.3f,\"seconds_total\":%.3f,"
            "\"frames\":%lld,\"fps\":%.1f,\"speed\":%.2f,\"eta_seconds\":%.1f}\n",
            percent, doneSeconds, m_total, static_cast<long long>(frames), fps, speed, left);
    // A piped standard output is block buffered, so without the flush a reading program would get
    // events late.
    fflush(m_out);
    return;
  }
  const int width = 30;
  // Rounds to the nearest cell: 50% fills 15 of 30. The cap at 100% keeps width - filled from
  // going negative before its cast to size_t.
  int filled = static_cast<int>(percent / 100.0 * width + 0.5);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '-');
  int l = static_cast<int>(left + 0.5);
  // The carriage return redraws the same line; only the final call ends it. 3725 seconds left
  // shows as 01:02:05.
  fprintf(m_out, "\r[%s] %5.1f%%  %6.1f fps  %5.2fx  ETA %02d:%02d:%02d ", bar.c_str(), percent,
          fps, speed, l / 3600, (l / 60) % 60, l % 60);
  if (final) fprintf(m_out, ok ? "\n" : " stopped\n");
  fflush(m_out);
}

void EmitJsonEvent(const nlohmann::ordered_json& event) {
  FILE* out = jsonEventStream();
  fprintf(out, "%s\n", JsonText(event).c_str());
  fflush(out);
}

void RunEvents::start() {
  // Facts noted after this has run no longer reach the start event.
  if (!m_enabled || m_started) return;
  m_started = true;
  nlohmann::ordered_json event = {{"event", "start"}};
  for (auto& item : m_about.items()) event[item.key()] = item.value();
  EmitJsonEvent(event);
}

void RunEvents::done(int status, const std::string& error, const nlohmann::json& fields) {
  start();
  if (!m_enabled) return;
  nlohmann::ordered_json event = {{"event", "done"}, {"ok", status == 0}, {"exit_status", status}};
  if (status != 0) event["error"] = error;
  // Added last, so a field named like one of the keys above replaces its value.
  for (auto& item : fields.items()) event[item.key()] = item.value();
  EmitJsonEvent(event);
}
