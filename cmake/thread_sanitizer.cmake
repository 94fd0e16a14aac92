# ThreadSanitizer, for the pages painted and printed on worker threads: a build whose every run reports a data
# race or a lock taken in the wrong order. Included by the top CMakeLists.txt after the other sanitizers'
# options, before any target is made.
option(NINEPIN_SANITIZE_THREADS "Build with ThreadSanitizer (clang only; not with NINEPIN_SANITIZE)" OFF)

if(NINEPIN_SANITIZE_THREADS)
  if(NINEPIN_SANITIZE)
    # The address sanitizer and the thread sanitizer cannot share a process.
    message(FATAL_ERROR "NINEPIN_SANITIZE_THREADS and NINEPIN_SANITIZE (or NINEPIN_FUZZ) exclude each other")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NINEPIN_SANITIZE_THREADS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # -O1 keeps the runs fast enough for the whole suite while the reports still name every line.
  add_compile_options(-fsanitize=thread -O1 -g -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # The sanitizer's runtime is a shared library: no static program.
  set(NINEPIN_STATIC OFF)
endif()
