// Conversion progress for people (a terminal line) or programs (JSON lines).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <string>

enum class ProgressMode { None, Bar, Json };

// "bar", "json", "none", or "" for the default: a bar on a terminal, else none.
bool ParseProgressMode(const std::string& text, ProgressMode& mode);

class ProgressReporter {
public:
  // totalSeconds: the length of what is converted (0 when unknown).
  ProgressReporter(ProgressMode mode, double totalSeconds, FILE* out = stderr);
  // doneSeconds: output time written so far; frames: pictures written.
  // Prints at most a few times a second.
  void update(double doneSeconds, int64_t frames);
  // Last line: the final figures, then a newline for the bar.
  void finish(double doneSeconds, int64_t frames, bool ok);

private:
  void print(double doneSeconds, int64_t frames, bool final, bool ok);

  ProgressMode m_mode;
  double m_total;
  FILE* m_out;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_last;
};
