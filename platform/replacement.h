// Writing a file so that a failure leaves the old one as it was: a regular file, or one that does not exist
// yet, is written as a file of its own in its directory and takes the old one's place only when all of it has
// been written. Where the file system can make a file without a name, it has none until then, so that a run
// ended by any signal leaves nothing behind; elsewhere it is written under a temporary name beside the
// target, and the next run into the same place removes what a run that died left there. A pipe, a device or
// a symbolic link is written directly, as is a file whose directory takes no new file.
#pragma once

#include <cstdio>
#include <string>

namespace ninepin {

struct replacement {
  std::FILE* file = nullptr;   // open for binary writing; null when the file cannot be written
  std::string temporary_name;  // the name the bytes are under until put in place (a file made without a name
                               // has one only on its way into place); empty when written directly
  std::string target_name;
  int unnamed = -1;  // a file made without a name: held open, so that it outlives `file`, until it is named
};

// Opens the file of this system name; on failure file is null and error_code says why.
replacement open_replacement(const std::string& target_name, int& error_code);
// After the file has been closed: the new file takes the target's place. False with error_code set when
// that failed; the new file is then removed.
bool put_in_place(replacement& r, int& error_code);
// Removes the new file of a file that failed, leaving the target as it was.
void discard_replacement(replacement& r);

}  // namespace ninepin
