// Byte streams over files or over bytes in memory, the one door through which ninepin reaches the file
// system.
//
// Names are given as the user and the program build them, with "\" as a directory separator; every "\" is
// mapped to "/" only when the file is opened, so messages keep showing the names as they were built.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replacement.h"

namespace ninepin {

// What the byte reader gives at the end of a file: all bits set.
constexpr int end_of_file = -1;

enum class seek_origin { start, current, end };

// An open file, or bytes in memory read as if they were one. Closed when destroyed.
struct stream {
  std::FILE* file = nullptr;       // the open file, or null for bytes in memory; its buffer is the stream's
  std::vector<std::uint8_t> copy;  // whole-file copy that reading is served from, when in_memory
  bool in_memory = false;          // reads, seeks and tells go to `copy` instead of `file`
  long copy_position = 0;          // bytes from the start of `copy`
  int error_code = 0;              // errno of the first failed write or flush, 0 while all went well

  // A regular file opened for reading only is read through a buffer of the stream's own instead of the C
  // library's, so that a seek into bytes already read costs no system call. Its position is buffer_start +
  // buffer_next; the file's own position is only trusted while file_at_buffer_end says so.
  bool read_buffered = false;
  std::unique_ptr<std::uint8_t[]> buffer;  // file bytes from buffer_start on, allocated at the first read
  long buffer_start = 0;
  std::size_t buffer_fill = 0;  // bytes of the file in `buffer`
  std::size_t buffer_next = 0;  // index of the next byte to read; buffer_fill when all are read
  bool file_at_buffer_end = true;
  std::unique_ptr<char[]> write_buffer;  // the C library's buffer of a file opened for writing, when larger
  // A printout written as a new file beside the file it replaces: the new file takes that file's place when
  // finish_stream succeeds and is removed otherwise, so that a run that fails leaves the file as it was. Its
  // temporary name is empty for a file written under its own name.
  replacement replacing;

  stream() = default;
  stream(const stream&) = delete;
  stream& operator=(const stream&) = delete;
  ~stream();
};

using stream_ptr = std::unique_ptr<stream>;

// The file name as the operating system sees it: every "\" turned into "/".
std::string system_file_name(std::string_view name);
// Whether the name is that of a regular file (not a directory or a device) that can be read.
bool is_readable_file(std::string_view name);

// Opens with a C mode text ("rb", "wb", "w+", "r"); null when the file cannot be opened.
stream_ptr open_stream(std::string_view name, const char* mode);

// What stands under a name that has to be a regular file.
enum class file_kind { regular, directory, named_pipe, character_device, block_device, socket, other };
// "a directory", "a named pipe", ...
std::string_view file_kind_text(file_kind kind);

// Why a file did not open: the system's error, or what the name stands for when it is there but not a
// regular file.
struct open_failure {
  int error_code = 0;
  file_kind kind = file_kind::regular;
};

// Opens for reading ("rb" or "r") only a regular file: a named pipe is not waited on, and a directory or
// device is not read from. Null otherwise, with the reason in `failure`.
stream_ptr open_regular_file(std::string_view name, const char* mode, open_failure& failure);

// Opens a printout for binary writing. A regular file, or one that does not exist yet, is written under a
// temporary name in the same directory and replaced only when finish_stream succeeds; a pipe, a device or a
// symbolic link is written directly, as is a file whose directory takes no new file. Null when the file
// cannot be written, with the system's error in error_code.
stream_ptr open_printout(std::string_view name, int& error_code);
// A stream that reads the given bytes as a file holding them.
stream_ptr memory_stream(std::vector<std::uint8_t> bytes);

int read_byte_refilling(stream& s);  // read_byte when neither the buffer nor the copy holds a byte to give
// 0..255, or end_of_file.
inline int read_byte(stream& s) {
  if (!s.in_memory) {
    if (s.read_buffered && s.buffer_next < s.buffer_fill) return s.buffer[s.buffer_next++];
  } else if (s.copy_position >= 0 && static_cast<std::size_t>(s.copy_position) < s.copy.size()) {
    return s.copy[static_cast<std::size_t>(s.copy_position++)];
  }
  return read_byte_refilling(s);
}
// The next count bytes when the stream's buffer or copy holds them all, which are then read; null (and
// nothing read) otherwise, when the caller reads them one at a time instead.
inline const std::uint8_t* take_bytes(stream& s, std::size_t count) {
  if (!s.in_memory) {
    if (!s.read_buffered || s.buffer_fill - s.buffer_next < count) return nullptr;
    const std::uint8_t* bytes = s.buffer.get() + s.buffer_next;
    s.buffer_next += count;
    return bytes;
  }
  if (s.copy_position < 0 || static_cast<std::size_t>(s.copy_position) > s.copy.size() ||
      s.copy.size() - static_cast<std::size_t>(s.copy_position) < count)
    return nullptr;
  const std::uint8_t* bytes = s.copy.data() + s.copy_position;
  s.copy_position += static_cast<long>(count);
  return bytes;
}
void unread_byte(stream& s, int byte);                         // pushes back the byte just read
bool seek_stream(stream& s, long offset, seek_origin origin);  // false when the position cannot be taken
long tell_stream(stream& s);
long stream_length(stream& s);       // -1 when the length cannot be taken
int stream_handle(const stream& s);  // the operating system's handle number, for traces
// Whether the file of that name is the very file that the stream has open (the same file under any name).
bool is_open_file(std::string_view name, const stream& s);

// Reads one text line without its line end into `line`, keeping at most `capacity` characters of it (the rest
// of the line is read and dropped, so that a line stays one line); false at the end of the file.
bool read_line(stream& s, std::string& line, std::size_t capacity);

void write_bytes(stream& s, const void* data, std::size_t count);
void write_text(stream& s, std::string_view text);
bool flush_stream(stream& s);       // false when the stream is in error
bool device_full(const stream& s);  // the stream's error says that the device has no room left

// Whole-file reading: the file is read directly, bypassing the stream's buffer, and then served from memory.
bool read_whole_file(stream& s, std::vector<std::uint8_t>& into);
void serve_from_copy(stream& s, std::vector<std::uint8_t> copy);
void stop_serving_from_copy(stream& s);

// Flushes and closes the stream's file; false when that failed or any write before it did (error_code says
// why).
bool finish_stream(stream& s);
// The system's words for an error number.
std::string error_reason(int error_code);

// The bytes of a text, as a byte sink takes them.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Where the printer bytes of a run go: a file, memory, or a caller's own destination.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  // Pushes out what is held back; false once any write or flush has failed.
  virtual bool flush() = 0;
  // Flushes and lets the destination go; false once any write, flush or the closing itself has failed.
  virtual bool close() { return flush(); }
  // The errno of the first failure, 0 while all went well.
  virtual int error_code() const = 0;
  // The destination's name, for messages.
  virtual const std::string& name() const = 0;
  bool device_full() const;
};

// Printer bytes into an open stream.
class stream_sink final : public byte_sink {
 public:
  stream_sink(stream& s, std::string name) : stream_(s), name_(std::move(name)) {}
  void write(std::span<const std::uint8_t> bytes) override {
    write_bytes(stream_, bytes.data(), bytes.size());
  }
  bool flush() override { return flush_stream(stream_); }
  bool close() override { return finish_stream(stream_); }
  int error_code() const override { return stream_.error_code; }
  const std::string& name() const override { return name_; }

 private:
  stream& stream_;
  std::string name_;
};

// Printer bytes kept in memory.
class memory_sink final : public byte_sink {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  bool flush() override { return true; }
  int error_code() const override { return 0; }
  const std::string& name() const override { return name_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::string name_ = "memory";
};

}  // namespace ninepin
