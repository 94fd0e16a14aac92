#include "driver/run.h"

int main(int argc, char** argv) {
  return ninepin::run_ninepin(argc, argv);
}
