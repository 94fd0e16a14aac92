#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/replacement.h"

namespace ninepin {

std::string system_file_name(std::string_view name) {
  std::string mapped(name);
  for (char& c : mapped)
    if (c == '\\') c = '/';
  return mapped;
}

bool is_readable_file(std::string_view name) {
  struct stat status {};
  const std::string mapped = system_file_name(name);
  return stat(mapped.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(mapped.c_str(), R_OK) == 0;
}

stream::~stream() {
  if (file != nullptr) std::fclose(file);
  discard_replacement(replacing);
}

namespace {

// Bytes taken from the file at a time: a few of a font's character packets, or a stretch of DVI commands.
constexpr std::size_t read_buffer_bytes = 16384;

bool opened_for_reading_only(std::string_view mode) {
  return mode.find('r') != std::string_view::npos && mode.find('+') == std::string_view::npos;
}

bool is_regular_file(std::FILE* file) {
  struct stat status {};
  return ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

long buffered_position(const stream& s) {
  return s.buffer_start + static_cast<long>(s.buffer_next);
}

// After the file itself was moved: the stream goes on from where the file is now.
void take_file_position(stream& s) {
  long here = std::ftell(s.file);
  s.buffer_start = here < 0 ? 0 : here;
  s.buffer_fill = s.buffer_next = 0;
  s.file_at_buffer_end = true;
}

// Positions that lie in the buffer, its end included, are taken there; any other is taken by the next
// refill, as a seek can only fail before the start, which the caller has ruled out.
void move_buffered(stream& s, long position) {
  if (position >= s.buffer_start && position - s.buffer_start <= static_cast<long>(s.buffer_fill)) {
    s.buffer_next = static_cast<std::size_t>(position - s.buffer_start);
    return;
  }
  s.buffer_start = position;
  s.buffer_fill = s.buffer_next = 0;
  s.file_at_buffer_end = false;
}

int refill(stream& s) {
  const long position = buffered_position(s);
  if (!s.file_at_buffer_end && std::fseek(s.file, position, SEEK_SET) != 0) return end_of_file;
  // Not cleared: only the bytes read into it are ever given.
  if (!s.buffer) s.buffer.reset(new std::uint8_t[read_buffer_bytes]);
  s.buffer_start = position;
  s.buffer_fill = std::fread(s.buffer.get(), 1, read_buffer_bytes, s.file);
  s.buffer_next = 0;
  s.file_at_buffer_end = true;
  return s.buffer_fill == 0 ? end_of_file : s.buffer[s.buffer_next++];
}

// Keeps the errno of the first failure; a failure that set none counts as an input/output error.
void note_failure(stream& s) {
  if (s.error_code == 0) s.error_code = errno ? errno : EIO;
}

// A page at 240 x 216 dots an inch is about 250 KB: the buffer holds one whole, so that it goes in one write.
// What of the buffer a printout of smaller pages never fills is never touched.
constexpr std::size_t printout_buffer_bytes = 1024 * 1024;

stream_ptr stream_of(std::FILE* file, std::string_view mode) {
  auto s = std::make_unique<stream>();
  s->file = file;
  // Pipes and devices keep the C library's reading: seeks on them must fail as they always have.
  if (opened_for_reading_only(mode) && is_regular_file(file)) {
    s->read_buffered = true;
    std::setvbuf(file, nullptr, _IONBF, 0);
  } else if (mode == "wb") {
    // A printout is flushed at the end of every page: a buffer that holds a page writes it in one system
    // call instead of one for every few bands.
    s->write_buffer = std::make_unique_for_overwrite<char[]>(printout_buffer_bytes);
    std::setvbuf(file, s->write_buffer.get(), _IOFBF, printout_buffer_bytes);
  }
  return s;
}

file_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return file_kind::regular;
  if (S_ISDIR(mode)) return file_kind::directory;
  if (S_ISFIFO(mode)) return file_kind::named_pipe;
  if (S_ISCHR(mode)) return file_kind::character_device;
  if (S_ISBLK(mode)) return file_kind::block_device;
  if (S_ISSOCK(mode)) return file_kind::socket;
  return file_kind::other;
}

}  // namespace

stream_ptr open_stream(std::string_view name, const char* mode) {
  std::FILE* file = std::fopen(system_file_name(name).c_str(), mode);
  if (file == nullptr) return nullptr;
  return stream_of(file, mode);
}

std::string_view file_kind_text(file_kind kind) {
  switch (kind) {
    case file_kind::regular:
      return "a regular file";
    case file_kind::directory:
      return "a directory";
    case file_kind::named_pipe:
      return "a named pipe";
    case file_kind::character_device:
      return "a character device";
    case file_kind::block_device:
      return "a block device";
    case file_kind::socket:
      return "a socket";
    case file_kind::other:
      break;
  }
  return "not a regular file";
}

stream_ptr open_regular_file(std::string_view name, const char* mode, open_failure& failure) {
  failure = {};
  // Opened without waiting, so that a named pipe with no writer is seen for what it is.
  const int fd = ::open(system_file_name(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure.error_code = errno;
    return nullptr;
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    failure.kind = known ? kind_of(status.st_mode) : file_kind::other;
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = nullptr;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) file = ::fdopen(fd, mode);
  if (file == nullptr) {
    failure.error_code = errno ? errno : EIO;
    ::close(fd);
    return nullptr;
  }
  return stream_of(file, mode);
}

stream_ptr open_printout(std::string_view name, int& error_code) {
  replacement r = open_replacement(system_file_name(name), error_code);
  if (r.file == nullptr) return nullptr;
  stream_ptr s = stream_of(r.file, "wb");
  r.file = nullptr;
  s->replacing = std::move(r);
  return s;
}

stream_ptr memory_stream(std::vector<std::uint8_t> bytes) {
  auto s = std::make_unique<stream>();
  serve_from_copy(*s, std::move(bytes));
  return s;
}

int read_byte_refilling(stream& s) {
  if (!s.in_memory && s.read_buffered) return refill(s);
  if (!s.in_memory) {
    int c = std::getc(s.file);
    return c == EOF ? end_of_file : c;
  }
  if (s.copy_position < 0 || s.copy_position >= static_cast<long>(s.copy.size())) return end_of_file;
  return s.copy[static_cast<std::size_t>(s.copy_position++)];
}

void unread_byte(stream& s, int byte) {
  if (byte == end_of_file) return;
  if (!s.in_memory && s.read_buffered) {
    if (s.buffer_next > 0) --s.buffer_next;
    return;
  }
  if (!s.in_memory) {
    std::ungetc(byte, s.file);
    return;
  }
  if (s.copy_position > 0) --s.copy_position;
}

bool seek_stream(stream& s, long offset, seek_origin origin) {
  if (!s.in_memory && s.read_buffered) {
    if (origin == seek_origin::end) {
      if (std::fseek(s.file, offset, SEEK_END) != 0) return false;
      take_file_position(s);
      return true;
    }
    long base = origin == seek_origin::start ? 0 : buffered_position(s);
    if ((offset < 0 && base < -offset) || (offset > 0 && base > LONG_MAX - offset)) return false;
    move_buffered(s, base + offset);
    return true;
  }
  if (!s.in_memory) {
    int whence = origin == seek_origin::start     ? SEEK_SET
                 : origin == seek_origin::current ? SEEK_CUR
                                                  : SEEK_END;
    return std::fseek(s.file, offset, whence) == 0;
  }
  long base = origin == seek_origin::start     ? 0
              : origin == seek_origin::current ? s.copy_position
                                               : static_cast<long>(s.copy.size());
  // As with a file, a position before the start cannot be taken; one past the end can, and reads nothing.
  if ((offset < 0 && base < -offset) || (offset > 0 && base > LONG_MAX - offset)) return false;
  s.copy_position = base + offset;
  return true;
}

long tell_stream(stream& s) {
  if (s.in_memory) return s.copy_position;
  return s.read_buffered ? buffered_position(s) : std::ftell(s.file);
}

long stream_length(stream& s) {
  if (s.in_memory) return static_cast<long>(s.copy.size());
  if (s.read_buffered) {
    s.file_at_buffer_end = false;
    return std::fseek(s.file, 0, SEEK_END) == 0 ? std::ftell(s.file) : -1;
  }
  long here = std::ftell(s.file);
  if (here < 0 || std::fseek(s.file, 0, SEEK_END) != 0) return -1;
  long length = std::ftell(s.file);
  std::fseek(s.file, here, SEEK_SET);
  return length;
}

int stream_handle(const stream& s) {
  return s.file == nullptr ? -1 : fileno(s.file);
}

bool is_open_file(std::string_view name, const stream& s) {
  struct stat named {
  }, open{};
  if (s.file == nullptr || ::stat(system_file_name(name).c_str(), &named) != 0 ||
      ::fstat(fileno(s.file), &open) != 0)
    return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool read_line(stream& s, std::string& line, std::size_t capacity) {
  line.clear();
  int c = read_byte(s);
  if (c == end_of_file) return false;
  for (; c != end_of_file && c != '\n'; c = read_byte(s))
    if (line.size() < capacity) line.push_back(static_cast<char>(c));
  return true;
}

void write_bytes(stream& s, const void* data, std::size_t count) {
  if (count == 0) return;
  if (s.file == nullptr) {  // bytes in memory are only read
    if (s.error_code == 0) s.error_code = EBADF;
    return;
  }
  errno = 0;
  if (std::fwrite(data, 1, count, s.file) != count) note_failure(s);
}

void write_text(stream& s, std::string_view text) {
  write_bytes(s, text.data(), text.size());
}

bool flush_stream(stream& s) {
  if (s.file == nullptr) return s.error_code == 0;
  errno = 0;
  if (std::fflush(s.file) != 0) note_failure(s);
  return s.error_code == 0 && !std::ferror(s.file);
}

bool device_full(const stream& s) {
  return s.error_code == ENOSPC;
}

bool byte_sink::device_full() const {
  return error_code() == ENOSPC;
}

bool finish_stream(stream& s) {
  if (s.file == nullptr) return s.error_code == 0;
  if (!flush_stream(s)) note_failure(s);
  errno = 0;
  if (std::fclose(s.file) != 0) note_failure(s);
  s.file = nullptr;
  if (s.error_code != 0)
    discard_replacement(s.replacing);
  else
    put_in_place(s.replacing, s.error_code);
  return s.error_code == 0;
}

std::string error_reason(int error_code) {
  return std::strerror(error_code);
}

bool read_whole_file(stream& s, std::vector<std::uint8_t>& into) {
  if (s.file == nullptr) return false;
  long length = stream_length(s);
  if (length < 0) return false;
  into.assign(static_cast<std::size_t>(length), 0);
  if (std::fseek(s.file, 0, SEEK_SET) != 0) return false;
  const bool whole = std::fread(into.data(), 1, into.size(), s.file) == into.size();
  if (s.read_buffered) take_file_position(s);
  return whole;
}

void serve_from_copy(stream& s, std::vector<std::uint8_t> copy) {
  s.copy = std::move(copy);
  s.copy_position = 0;
  s.in_memory = true;
}

void stop_serving_from_copy(stream& s) {
  s.copy.clear();
  s.copy.shrink_to_fit();
  s.copy_position = 0;
  s.in_memory = false;
}

}  // namespace ninepin
