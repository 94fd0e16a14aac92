// Writing a file so that a failure leaves the old one as it was: a regular file, or one that does not exist
// yet, is written under a temporary name in its directory and takes the old one's place only when all of it
// has been written. A pipe, a device or a symbolic link is written directly, as is a file whose directory
// takes no new file.
#pragma once

#include <cstdio>
#include <string>

namespace ninepin {

struct replacement {
  std::FILE* file = nullptr;   // open for binary writing; null when the file cannot be written
  std::string temporary_name;  // where the bytes go until put in place; empty when written directly
  std::string target_name;
};

// Opens the file of this system name; on failure file is null and error_code says why.
replacement open_replacement(const std::string& target_name, int& error_code);
// After the file has been closed: the temporary takes the target's place. False with error_code set when
// that failed; the temporary is then removed.
bool put_in_place(replacement& r, int& error_code);
// Removes the temporary of a file that failed, leaving the target as it was.
void discard_replacement(replacement& r);

}  // namespace ninepin
