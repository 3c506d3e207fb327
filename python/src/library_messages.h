// What the library logs, as Python hosts see it: errors logged during a call
// that fails become part of its exception; everything else goes to standard
// error as the library's own default would print it.
#pragma once

#include <string>
#include <vector>

// Installs the module's sink for the process. Call once, at import.
void ZePyInstallLibraryMessages();

// Collects the library's error messages logged on this thread while it
// lives (an inner capture takes them while it lives). Explain() makes them
// part of a failure's text; those it does not take are printed when the
// capture ends, as they would have been without it.
class ZePyMessageCapture {
public:
  ZePyMessageCapture();
  ~ZePyMessageCapture();
  ZePyMessageCapture(const ZePyMessageCapture&) = delete;
  ZePyMessageCapture& operator=(const ZePyMessageCapture&) = delete;

  // summary, followed by the library's errors so far (" (library: a; b)"),
  // as valid UTF-8; those errors are then not printed.
  std::string Explain(const std::string& summary);

  // The capture open on this thread, null when none.
  static ZePyMessageCapture* Current();
  void Record(const char* message) { m_errors.emplace_back(message); }

private:
  std::vector<std::string> m_errors;
  ZePyMessageCapture* m_outer;
};
