#include "platform/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/process.h"

namespace ninepin {

namespace {

constexpr int temporary_attempts = 100;

struct split_name {
  std::string directory;  // with its final "/", or empty for the current directory
  std::string base;
};

split_name split(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return {target.substr(0, base), target.substr(base)};
}

// The temporary beside a file: its name with a dot in front and the process and the attempt behind, so that
// two runs never share one.
std::string temporary_beside(const std::string& target, int attempt) {
  const split_name name = split(target);
  return name.directory + "." + name.base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// The process whose temporary of `base` this directory entry is, or 0 when it is none: "." base "." pid "-"
// attempt, the pid and the attempt in decimal digits.
pid_t temporary_owner(std::string_view entry, const std::string& base) {
  const std::size_t prefix = base.size() + 2;
  if (entry.size() <= prefix || entry[0] != '.' || entry.substr(1, base.size()) != base ||
      entry[base.size() + 1] != '.')
    return 0;
  const std::optional<named_process> named = process_named_by(entry.substr(prefix));
  if (!named || named->rest.empty() || named->rest.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return named->process;
}

// The temporaries of the target that runs now dead left in its directory: only the names this unit makes,
// and only those of processes that no longer exist.
void remove_dead_runs_temporaries(const std::string& target) {
  const split_name name = split(target);
  DIR* directory = ::opendir(name.directory.empty() ? "." : name.directory.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    if (!process_gone(temporary_owner(entry->d_name, name.base))) continue;
    const std::string path = name.directory + entry->d_name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(directory);
}

// A new file in the target's directory with no name, and a second descriptor of it that outlives the first;
// -1 where the file system makes no such file, or the file cannot later be named through /proc.
int create_unnamed(const std::string& target, int& unnamed) {
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  const split_name name = split(target);
  const int fd =
      ::open(name.directory.empty() ? "." : name.directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  unnamed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (unnamed < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A new file beside the target, made with the permissions that a new target would get; -1 when the
// directory takes none.
int create_temporary(const std::string& target, std::string& temporary) {
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    temporary = temporary_beside(target, attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the file made without a name the name of a temporary beside the target.
bool name_unnamed(replacement& r) {
  const std::string link = "/proc/self/fd/" + std::to_string(r.unnamed);
  for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
    r.temporary_name = temporary_beside(r.target_name, attempt);
    if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, r.temporary_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

void close_unnamed(replacement& r) {
  if (r.unnamed >= 0) ::close(r.unnamed);
  r.unnamed = -1;
}

replacement open_directly(const std::string& target, int& error_code) {
  replacement r;
  r.target_name = target;
  errno = 0;
  r.file = std::fopen(target.c_str(), "wb");
  if (r.file == nullptr) error_code = errno ? errno : EIO;
  return r;
}

}  // namespace

replacement open_replacement(const std::string& target_name, int& error_code) {
  error_code = 0;
  struct stat status {};
  const bool exists = ::lstat(target_name.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return open_directly(target_name, error_code);
  // A file that could not be written in place is not replaced either.
  if (exists && ::access(target_name.c_str(), W_OK) != 0) {
    error_code = errno;
    return replacement{nullptr, {}, target_name};
  }
  remove_dead_runs_temporaries(target_name);
  replacement r{nullptr, {}, target_name};
  int fd = create_unnamed(target_name, r.unnamed);
  if (fd < 0) fd = create_temporary(target_name, r.temporary_name);
  if (fd < 0) return open_directly(target_name, error_code);
  if (exists) ::fchmod(fd, status.st_mode & 07777);
  r.file = ::fdopen(fd, "wb");
  if (r.file == nullptr) {
    ::close(fd);
    discard_replacement(r);
    return open_directly(target_name, error_code);
  }
  return r;
}

bool put_in_place(replacement& r, int& error_code) {
  if (r.unnamed < 0 && r.temporary_name.empty()) return true;
  errno = 0;
  bool placed = r.unnamed < 0 || name_unnamed(r);
  close_unnamed(r);
  placed = placed && ::rename(r.temporary_name.c_str(), r.target_name.c_str()) == 0;
  if (!placed) {
    error_code = errno ? errno : EIO;
    ::unlink(r.temporary_name.c_str());
  }
  r.temporary_name.clear();
  return placed;
}

void discard_replacement(replacement& r) {
  if (r.unnamed >= 0)
    close_unnamed(r);
  else if (!r.temporary_name.empty())
    ::unlink(r.temporary_name.c_str());
  r.temporary_name.clear();
}

}  // namespace ninepin
