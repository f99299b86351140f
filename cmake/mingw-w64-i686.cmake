# Cross build for 32-bit Windows (PE32 console programs for Intel 80386) with Debian's
# mingw-w64 (g++-mingw-w64-i686). One build runs on 32-bit and 64-bit Windows 7 and later.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(RATIOMON_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Prefix of the mingw-w64 tool names")
# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12's win32 model lacks. The
# programs themselves start no thread; the thread library is linked in statically.
set(CMAKE_C_COMPILER ${RATIOMON_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RATIOMON_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RATIOMON_MINGW_PREFIX}-windres)

# Single and double precision in SSE2 registers, rounded at every operation as on x86-64: the
# x87 unit would carry 64-bit significands between operations, and a value rounded twice can
# end one unit apart, which changes what the log and the screen show. (long double stays the
# x87's 64-bit significand, as on Linux.) SSE2 needs a Pentium 4 or Athlon 64 or later.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Static: the C and C++ runtimes are inside the .exe, so nothing has to be installed beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows 7 is the oldest system the programs run on: the headers then offer nothing newer.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

set(CMAKE_FIND_ROOT_PATH /usr/${RATIOMON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
