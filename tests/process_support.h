// For tests of processes that must end with the one that started them: whether one has ended, and waiting a
// while for something to come true.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace ninepin::testing {

// Whether the process is gone, or is only a zombie waiting for its new parent to reap it.
inline bool process_ended(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string pid, name, state;
  return !(stat >> pid >> name >> state) || state == "Z";
}

// Whether the condition comes true within the seconds, looked at every 10 ms.
template <typename Condition>
bool within_seconds(int seconds, Condition condition) {
  for (int tries = 0; tries < seconds * 100; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace ninepin::testing
