# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-threads
# flavour, which has std::thread and std::mutex): the Windows lane (scripts/test-windows).
# Programs are linked statically, so wine (or a bare Windows machine) finds no missing
# runtime DLL, and ctest runs them through wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 package puts its loader here; the wine package adds /usr/bin/wine64.
find_program(CVN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT CVN_WINE64)
  find_program(CVN_WINE64 NAMES wine64)
endif()
if(CVN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CVN_WINE64})
endif()
