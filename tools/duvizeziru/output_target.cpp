/*
 * Decides how an output path may be written and carries the file from a temporary name to its
 * final one. The OutputTarget constructor looks at the path once and sets the flags that the other
 * methods go by. The expected order is admit() or check(), then prepare(), writing to writePath(),
 * then commit(). While m_pending is set a temporary file belongs to the object, and discard() or
 * the destructor removes it. Direct outputs skip the temporary file and the rename.
 */
#include "output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "commands.h"
#include "conversion.h"
#include "options.h"

namespace {

// Room a file name needs for the temporary name's dot, ".part-" and tag.
const size_t kTempNameExtra = 1 + 6 + 6;

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/a.mp4" has its slash at 0; cutting there would give an empty folder name instead of the
  // root.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomTag() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string tag;
  // The size less one leaves out the string's closing zero byte.
  for (int i = 0; i < 6; ++i) tag += kChars[device() % (sizeof(kChars) - 1)];
  return tag;
}

// ".NAME.part-TAG.EXT" beside the output: hidden, recognisable, and with the
// output's extension for anything that looks at it.
std::string temporaryName(const std::string& finalPath) {
  std::string name = nameOf(finalPath);
  size_t dot = name.find_last_of('.');
  // A dot in first place marks a hidden file, not an extension: ".clip" has none, "a.b.mp4" has
  // ".mp4".
  std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  std::string stem = name.substr(0, name.size() - ext.size());
  // Only the stem is shortened, so the extension survives. With a NAME_MAX of 255 and ".mp4", 255
  // - 13 - 4 leaves 238 bytes for the stem, and the finished name is 255 bytes long.
  size_t room = NAME_MAX - kTempNameExtra - ext.size();
  if (stem.size() > room) stem.resize(room);
  std::string folder = folderOf(finalPath);
  return (folder == "/" ? "" : folder) + "/." + stem + ".part-" + randomTag() + ext;
}

// Names of an open descriptor of this process (standard output above all):
// whatever they lead to is the caller's, and is written as it is.
bool namesADescriptor(const std::string& path) {
  for (const char* prefix : {"/dev/stdout", "/dev/stderr", "/dev/fd/", "/proc/self/fd/"})
    if (path.rfind(prefix, 0) == 0) return true;
  return false;
}

// Renames without replacing what is at to; where the file system cannot
// tell, a plain rename.
bool renameNew(const std::string& from, const std::string& to) {
  // The kernel tests for the name and renames in one step, so no other process can slip a file in
  // between. A taken name fails with EEXIST, which commit() reads from errno.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

// A rename lasts through a power cut only once its folder is synced too. Failure is ignored
// because the file is already in place by then.
void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool ReadOverwritePolicy(const CliOptions& o, const CommandContext& c, OverwritePolicy& policy,
                         std::string& error) {
  bool yes = c.overwriteYes || o.has("-y") || o.has("--overwrite");
  bool no = c.overwriteNo || o.has("-n") || o.has("--no-overwrite");
  if (yes && no) {
    error = "-y (--overwrite) and -n (--no-overwrite) cannot go together";
    return false;
  }
  policy = yes ? OverwritePolicy::Always : no ? OverwritePolicy::Never : OverwritePolicy::Ask;
  return true;
}

OverwriteAnswer SettleOverwrite(const std::string& path, OverwritePolicy policy) {
  if (policy == OverwritePolicy::Always) return OverwriteAnswer::Replace;
  if (policy == OverwritePolicy::Never) return OverwriteAnswer::Keep;
  if (!isatty(STDIN_FILENO)) return OverwriteAnswer::NobodyToAsk;
  fprintf(stderr, "Overwrite '%s'? [y/N] ", path.c_str());
  fflush(stderr);
  // Waits in slices so that Ctrl-C, which does not break a read, still ends
  // the question.
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    // A timeout returns 0 and goes round again, so a stop request is noticed within about 200 ms.
    int ready = poll(&in, 1, 200);
    if (g_stopConversion.load()) {
      fputc('\n', stderr);
      return OverwriteAnswer::Keep;
    }
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return OverwriteAnswer::Keep;
  }
  char line[64];
  // End of input without an answer counts as no.
  if (!fgets(line, sizeof(line), stdin)) return OverwriteAnswer::Keep;
  return line[0] == 'y' || line[0] == 'Y' ? OverwriteAnswer::Replace : OverwriteAnswer::Keep;
}

std::string KeptMessage(const std::string& path, OverwriteAnswer answer) {
  if (answer == OverwriteAnswer::NobodyToAsk)
    return "'" + path + "' already exists; give -y (--overwrite) to replace it";
  return "'" + path + "' already exists; not overwritten";
}

// A path that cannot be looked up matches nothing, so an output that does not exist yet is never
// taken for an input.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WritesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  // Comparing device and inode also catches a redirect: with "> out.mp4" on the command line, the
  // path out.mp4 matches.
  struct stat out, st;
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &st) == 0 &&
         out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

OutputTarget::OutputTarget(const std::string& path) : m_path(path), m_finalPath(path) {
  if (path == "-") {
    m_direct = true;
    m_writePath = "/dev/stdout";
    return;
  }
  m_writePath = path;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // A link that leads nowhere would have the output made wherever it points.
    m_danglingLink = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return;
  }
  m_isFolder = S_ISDIR(st.st_mode);
  // /dev/stdout may lead to a regular file after a redirect. It is still direct, since a rename
  // would put a new file at that name while the open descriptor kept the old one.
  m_direct = !m_isFolder && (!S_ISREG(st.st_mode) || namesADescriptor(path));
  m_exists = !m_isFolder && !m_direct;
  if (m_exists) {
    // The file a link leads to is the one replaced; the link stays.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved) {
      m_finalPath = resolved;
      free(resolved);
    }
  }
}

OutputTarget::~OutputTarget() { discard(); }

bool OutputTarget::check(const std::vector<std::string>& inputs, std::string& error) const {
  if (m_isFolder) {
    error = "the output " + m_path + " is a folder; give a file name";
    return false;
  }
  if (m_danglingLink) {
    error = "the output " + m_path + " is a symbolic link to nothing";
    return false;
  }
  for (const std::string& input : inputs) {
    // Compares the path as given, so this also guards direct outputs such as a device that is read
    // as input.
    if (SameFile(input, m_path)) {
      error = "the output " + m_path + " is the input " + input + "; choose another output name";
      return false;
    }
  }
  // A rename needs write access to the folder only, so without this test a read-only file would be
  // replaced.
  if (m_exists && access(m_finalPath.c_str(), W_OK) != 0) {
    error = "cannot replace " + m_path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool OutputTarget::admit(const std::vector<std::string>& inputs, OverwritePolicy policy,
                         std::string& error) const {
  if (!check(inputs, error)) return false;
  if (!m_exists) return true;
  OverwriteAnswer answer = SettleOverwrite(m_path, policy);
  if (answer == OverwriteAnswer::Replace) return true;
  error = KeptMessage(m_path, answer);
  return false;
}

// A second call while a temporary file is pending changes nothing and keeps the same writePath().
bool OutputTarget::prepare(std::string& error) {
  if (m_direct || m_pending) return true;
  struct stat old;
  bool keepMode = m_exists && stat(m_finalPath.c_str(), &old) == 0;
  int fd = -1;
  // Only a name collision is worth another tag; other errors, such as a missing folder, end the
  // loop at once. O_EXCL guarantees that the file opened is a new one.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_writePath = temporaryName(m_finalPath);
    fd = open(m_writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + m_path + ": " + strerror(errno);
    // Nothing was created, so writePath() goes back to the user's path.
    m_writePath = m_path;
    return false;
  }
  m_pending = true;
  // A replaced file keeps its permissions and, where allowed, its owner.
  if (keepMode) {
    // The mode given to open() is narrowed by the umask, so the old permission bits are set
    // explicitly. The mask 0777 drops set-user-ID and similar bits.
    fchmod(fd, old.st_mode & 0777);
    if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
  }
  // The empty file keeps the name reserved; commit() opens it again by name.
  close(fd);
  return true;
}

bool OutputTarget::commit(std::string& error) {
  if (m_direct) return true;
  if (!m_pending) {
    error = "cannot write " + m_path + ": nothing was written";
    return false;
  }
  // The data is synced before the rename; otherwise a crash could leave the final name on a file
  // whose contents never reached the disk.
  int fd = open(m_writePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool synced = fd >= 0 && fsync(fd) == 0;
  // Saved at once because close() may change errno.
  int syncError = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    error = "cannot write " + m_path + ": " + strerror(syncError);
    discard();
    return false;
  }
  // A name that was free when the run began and is taken now belongs to
  // someone else: the finished file stays under its temporary name.
  bool renamed = m_exists ? rename(m_writePath.c_str(), m_finalPath.c_str()) == 0
                          : renameNew(m_writePath, m_finalPath);
  if (!renamed && errno == EEXIST) {
    error = m_path + " appeared while converting; the result is kept as " + m_writePath;
    // Gives up ownership so that the destructor does not delete the result just reported as kept.
    m_pending = false;
    return false;
  }
  if (!renamed) {
    error = "cannot put the output in place as " + m_path + ": " + strerror(errno);
    discard();
    return false;
  }
  m_pending = false;
  syncFolder(folderOf(m_finalPath));
  return true;
}

// Does nothing after a successful commit() or a second call, because both leave m_pending false.
void OutputTarget::discard() {
  if (!m_pending) return;
  unlink(m_writePath.c_str());
  m_pending = false;
}
