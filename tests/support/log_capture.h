// Captures library log lines for a test's scope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct ZeLogLine {
  int level;
  std::string message;
};

class ZeLogCapture {
public:
  ZeLogCapture();
  ~ZeLogCapture();
  ZeLogCapture(const ZeLogCapture&) = delete;
  ZeLogCapture& operator=(const ZeLogCapture&) = delete;

  std::vector<ZeLogLine> Lines();
  // How many captured lines equal message exactly (at any level when level < 0).
  int Count(const std::string& message, int level = -1);
  bool Empty();
  void Clear();

private:
  static void callback(int level, const char* message, void* user);
  std::mutex m_mutex;
  std::vector<ZeLogLine> m_lines;
};
