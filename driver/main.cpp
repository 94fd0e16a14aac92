/*
 * Ignores broken pipes first, then returns the run's status.
 */
#include "driver/run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  ninepin::ignore_broken_pipes();
  return ninepin::run_ninepin(argc, argv);
}
