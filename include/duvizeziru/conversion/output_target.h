// Where a conversion writes its output, so that no file a user owns is lost:
// an input is never written over, an existing file is replaced only when the
// host agreed, and a regular file is written beside its final name and
// renamed into place only once it is complete.
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/core/export.h>

// What happens to an output file that exists already.
enum class ZeOverwritePolicy {
  Refuse,     // the existing file stays; the conversion fails
  Overwrite,  // the finished file replaces it
  Rename,     // the output goes to the first free "name (1).ext", "name (2).ext" ...
};

// True when both paths name the same file (device and inode, after links).
ZE_EXPORT bool ZeSameFile(const std::string& a, const std::string& b);

// True when writing to path writes to this process's standard output
// ("-", /dev/stdout, or whatever standard output is open on).
ZE_EXPORT bool ZeWritesToStandardOutput(const std::string& path);

// The message for an existing output that is kept.
ZE_EXPORT std::string ZeOutputExistsMessage(const std::string& path);

class ZE_EXPORT CZeOutputTarget {
public:
  explicit CZeOutputTarget(const std::string& path);
  // Removes the temporary file unless it was committed.
  ~CZeOutputTarget();
  CZeOutputTarget(const CZeOutputTarget&) = delete;
  CZeOutputTarget& operator=(const CZeOutputTarget&) = delete;

  // Refusals that need nothing opened: a folder, a name that leads nowhere,
  // an output that is one of inputs, an existing file that cannot be
  // written. False with error; nothing is touched.
  bool check(const std::vector<std::string>& inputs, std::string& error) const;

  // check(), then the policy for an existing file: Refuse fails with
  // ZeOutputExistsMessage(), Rename moves the target to a free name.
  bool admit(const std::vector<std::string>& inputs, ZeOverwritePolicy policy, std::string& error);

  // The output as the host named it, or the free name Rename chose.
  const std::string& path() const { return m_path; }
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
  void inspect();
  bool moveToFreeName();

  std::string m_path;       // as the host gave it, or the free name chosen
  std::string m_finalPath;  // the regular file to replace (links resolved)
  std::string m_writePath;
  bool m_direct = false;
  bool m_exists = false;
  bool m_danglingLink = false;
  bool m_isFolder = false;
  bool m_renaming = false;  // Rename: a name taken meanwhile moves on to the next free one
  bool m_pending = false;   // a temporary file of ours is on disk
};
