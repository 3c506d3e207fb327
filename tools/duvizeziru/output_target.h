// Where a command writes its output, so that no file a user owns is lost:
// an input is never written over, an existing file is replaced only when
// the user agreed, and a regular file is written beside its final name and
// renamed into place only once it is complete.
#pragma once

#include <string>
#include <vector>

class CliOptions;
struct CommandContext;

enum class OverwritePolicy { Ask, Always, Never };

// What may happen to an output that exists already.
enum class OverwriteAnswer { Replace, Keep, NobodyToAsk };

// -y/--overwrite or -n/--no-overwrite, after the command or before it;
// false (with error) when both are given.
bool ReadOverwritePolicy(const CliOptions& options, const CommandContext& context,
                         OverwritePolicy& policy, std::string& error);

// Always and Never answer themselves; Ask asks on a terminal
// ("Overwrite 'x'? [y/N]") and never reads a standard input that is not one.
// Ctrl-C while asking answers Keep (g_stopConversion tells it apart).
OverwriteAnswer SettleOverwrite(const std::string& path, OverwritePolicy policy);

// The message for an existing output that is kept.
std::string KeptMessage(const std::string& path, OverwriteAnswer answer);

// True when both paths name the same file (device and inode, after links).
bool SameFile(const std::string& a, const std::string& b);

// True when writing to path writes to this process's standard output
// ("-", /dev/stdout, or whatever standard output is open on).
bool WritesToStandardOutput(const std::string& path);

class OutputTarget {
public:
  explicit OutputTarget(const std::string& path);
  // Removes the temporary file unless it was committed.
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Refusals that need nothing opened: a folder, a name that leads nowhere,
  // an output that is one of inputs, an existing file that cannot be
  // written. False with error; nothing is touched.
  bool check(const std::vector<std::string>& inputs, std::string& error) const;

  // check(), then for an existing file SettleOverwrite(); false with error
  // when the output may not be written.
  bool admit(const std::vector<std::string>& inputs, OverwritePolicy policy, std::string& error) const;

  // True when a regular file is already at the output path.
  bool exists() const { return m_exists; }
  // Devices, FIFOs, sockets and standard output are written directly.
  bool isDirect() const { return m_direct; }

  // Creates the hidden temporary file beside the output (nothing for a
  // direct output). writePath() then names where to write.
  bool prepare(std::string& error);
  const std::string& writePath() const { return m_writePath; }

  // Makes the written file durable and renames it over the output. False
  // with error (the temporary file is removed, the old output kept).
  bool commit(std::string& error);
  // Removes the temporary file; the old output, if any, stays.
  void discard();

private:
  std::string m_path;       // as the user gave it
  std::string m_finalPath;  // the regular file to replace (links resolved)
  std::string m_writePath;
  bool m_direct = false;
  bool m_exists = false;
  bool m_danglingLink = false;
  bool m_isFolder = false;
  int m_fd = -1;            // the temporary file, held open until commit
  bool m_pending = false;   // a temporary file of ours is on disk
};
