#include <duvizeziru/conversion/output_target.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace {

// Room a file name needs for the temporary name's dot, ".part-" and tag.
const size_t kTempNameExtra = 1 + 6 + 6;
// Free names tried for Rename before giving up.
const int kMaxFreeNameTries = 10000;

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name's extension with its dot ("" for none; a leading dot is no extension).
std::string extensionOf(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

std::string randomTag() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kChars[device() % (sizeof(kChars) - 1)];
  return tag;
}

// ".NAME.part-TAG.EXT" beside the output: hidden, recognisable, and with the
// output's extension for anything that looks at it.
std::string temporaryName(const std::string& finalPath) {
  std::string name = nameOf(finalPath);
  std::string ext = extensionOf(name);
  std::string stem = name.substr(0, name.size() - ext.size());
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
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool nameIsFree(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string ZeOutputExistsMessage(const std::string& path) {
  return "'" + path + "' already exists; not overwritten";
}

bool ZeSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool ZeWritesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  struct stat out, st;
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &st) == 0 &&
         out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

CZeOutputTarget::CZeOutputTarget(const std::string& path) : m_path(path) { inspect(); }

void CZeOutputTarget::inspect() {
  m_finalPath = m_path;
  m_direct = m_exists = m_danglingLink = m_isFolder = false;
  if (m_path == "-") {
    m_direct = true;
    m_writePath = "/dev/stdout";
    return;
  }
  m_writePath = m_path;
  struct stat st;
  if (stat(m_path.c_str(), &st) != 0) {
    // A link that leads nowhere would have the output made wherever it points.
    m_danglingLink = lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return;
  }
  m_isFolder = S_ISDIR(st.st_mode);
  m_direct = !m_isFolder && (!S_ISREG(st.st_mode) || namesADescriptor(m_path));
  m_exists = !m_isFolder && !m_direct;
  if (m_exists) {
    // The file a link leads to is the one replaced; the link stays.
    char* resolved = realpath(m_path.c_str(), nullptr);
    if (resolved) {
      m_finalPath = resolved;
      free(resolved);
    }
  }
}

CZeOutputTarget::~CZeOutputTarget() { discard(); }

bool CZeOutputTarget::check(const std::vector<std::string>& inputs, std::string& error) const {
  if (m_isFolder) {
    error = "the output " + m_path + " is a folder; give a file name";
    return false;
  }
  if (m_danglingLink) {
    error = "the output " + m_path + " is a symbolic link to nothing";
    return false;
  }
  for (const std::string& input : inputs) {
    if (ZeSameFile(input, m_path)) {
      error = "the output " + m_path + " is the input " + input + "; choose another output name";
      return false;
    }
  }
  if (m_exists && access(m_finalPath.c_str(), W_OK) != 0) {
    error = "cannot replace " + m_path + ": " + strerror(errno);
    return false;
  }
  return true;
}

// "name (1).ext", "name (2).ext" ... in the output's folder: the first name
// nothing is at. The temporary file keeps being written under its own name.
bool CZeOutputTarget::moveToFreeName() {
  std::string folder = folderOf(m_path);
  std::string name = nameOf(m_path);
  std::string ext = extensionOf(name);
  std::string stem = name.substr(0, name.size() - ext.size());
  std::string prefix = m_path.find('/') == std::string::npos ? "" : (folder == "/" ? "" : folder) + "/";
  for (int n = 1; n <= kMaxFreeNameTries; ++n) {
    std::string candidate = prefix + stem + " (" + std::to_string(n) + ")" + ext;
    if (!nameIsFree(candidate)) continue;
    std::string writePath = m_writePath;
    m_path = candidate;
    inspect();
    if (m_pending) m_writePath = writePath;
    return true;
  }
  return false;
}

bool CZeOutputTarget::admit(const std::vector<std::string>& inputs, ZeOverwritePolicy policy,
                            std::string& error) {
  if (!check(inputs, error)) return false;
  if (!m_exists || policy == ZeOverwritePolicy::Overwrite) return true;
  if (policy == ZeOverwritePolicy::Rename) {
    m_renaming = true;
    if (moveToFreeName()) return true;
    error = "cannot find a free name beside " + m_path;
    return false;
  }
  error = ZeOutputExistsMessage(m_path);
  return false;
}

bool CZeOutputTarget::prepare(std::string& error) {
  if (m_direct || m_pending) return true;
  struct stat old;
  bool keepMode = m_exists && stat(m_finalPath.c_str(), &old) == 0;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_writePath = temporaryName(m_finalPath);
    fd = open(m_writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + m_path + ": " + strerror(errno);
    m_writePath = m_path;
    return false;
  }
  m_pending = true;
  // A replaced file keeps its permissions and, where allowed, its owner.
  if (keepMode) {
    fchmod(fd, old.st_mode & 0777);
    if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
  }
  close(fd);
  return true;
}

bool CZeOutputTarget::commit(std::string& error) {
  if (m_direct) return true;
  if (!m_pending) {
    error = "cannot write " + m_path + ": nothing was written";
    return false;
  }
  int fd = open(m_writePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool synced = fd >= 0 && fsync(fd) == 0;
  int syncError = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    error = "cannot write " + m_path + ": " + strerror(syncError);
    discard();
    return false;
  }
  // A name that was free when the run began and is taken now belongs to
  // someone else: the finished file stays under its temporary name, or,
  // when the host asked for free names, goes to the next one.
  bool renamed = m_exists ? rename(m_writePath.c_str(), m_finalPath.c_str()) == 0
                          : renameNew(m_writePath, m_finalPath);
  for (int tries = 0; !renamed && errno == EEXIST && m_renaming && tries < kMaxFreeNameTries; ++tries) {
    if (!moveToFreeName()) break;
    renamed = renameNew(m_writePath, m_finalPath);
  }
  if (!renamed && errno == EEXIST) {
    error = m_path + " appeared while converting; the result is kept as " + m_writePath;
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

void CZeOutputTarget::discard() {
  if (!m_pending) return;
  unlink(m_writePath.c_str());
  m_pending = false;
}
