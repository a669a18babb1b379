# Compiles every source Windows builds in launcher/platform (the shared files and
# windows/) with the MinGW-w64 cross-compiler, syntax only, so the Windows side
# cannot break unseen on a Linux-only workflow. Without the compiler it prints a
# line starting "SKIPPED:", which marks the test skipped.
#   cmake -DSOURCE_DIR=<launcher folder> -P mingw_syntax_check.cmake
find_program(MINGW_CXX NAMES x86_64-w64-mingw32-g++ x86_64-w64-mingw32-g++-posix)
if(NOT MINGW_CXX)
  message("SKIPPED: x86_64-w64-mingw32-g++ not found; install g++-mingw-w64-x86-64-posix (scripts/setup)")
  return()
endif()

file(GLOB sources ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/windows/*.cpp)
list(LENGTH sources count)
execute_process(
  COMMAND ${MINGW_CXX} -std=c++20 -fsyntax-only
          -Wall -Wextra -Wpedantic -Wno-missing-field-initializers -Werror
          -I ${SOURCE_DIR} ${sources}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Windows platform sources do not compile with ${MINGW_CXX}")
endif()
message("${count} Windows platform sources compile with ${MINGW_CXX}")
