#include "platform/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ninepin {

namespace {

constexpr int temporary_attempts = 100;

// The temporary beside a file: its name with a dot in front and the process and the attempt behind, so that
// two runs never share one.
std::string temporary_beside(const std::string& target, int attempt) {
  const std::size_t slash = target.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, base) + "." + target.substr(base) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(attempt);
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
  std::string temporary;
  const int fd = create_temporary(target_name, temporary);
  if (fd < 0) return open_directly(target_name, error_code);
  if (exists) ::fchmod(fd, status.st_mode & 07777);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return open_directly(target_name, error_code);
  }
  return replacement{file, std::move(temporary), target_name};
}

bool put_in_place(replacement& r, int& error_code) {
  if (r.temporary_name.empty()) return true;
  errno = 0;
  const bool placed = ::rename(r.temporary_name.c_str(), r.target_name.c_str()) == 0;
  if (!placed) {
    error_code = errno ? errno : EIO;
    ::unlink(r.temporary_name.c_str());
  }
  r.temporary_name.clear();
  return placed;
}

void discard_replacement(replacement& r) {
  if (!r.temporary_name.empty()) ::unlink(r.temporary_name.c_str());
  r.temporary_name.clear();
}

}  // namespace ninepin
