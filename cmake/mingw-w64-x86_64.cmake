# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# compilers, for std::thread and std::mutex). scripts/build-windows.sh passes it as
# CMAKE_TOOLCHAIN_FILE, for the project and for the libraries it builds from Debian's
# source packages.
#
# TESSELLON_MINGW_PREFIX (a cache variable, or the environment variable of that name)
# is the folder those libraries are installed into; they are looked for there and in
# MinGW's own folder only, never among the build machine's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSELLON_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSELLON_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSELLON_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSELLON_MINGW_HOST}-windres)
set(CMAKE_AR ${TESSELLON_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSELLON_MINGW_HOST}-ranlib CACHE FILEPATH "")

if(NOT TESSELLON_MINGW_PREFIX AND DEFINED ENV{TESSELLON_MINGW_PREFIX})
  set(TESSELLON_MINGW_PREFIX $ENV{TESSELLON_MINGW_PREFIX})
endif()
set(TESSELLON_MINGW_PREFIX "${TESSELLON_MINGW_PREFIX}" CACHE PATH
    "Folder of the libraries cross-built for Windows")
# try_compile projects read this file again: they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSELLON_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSELLON_MINGW_HOST})
if(TESSELLON_MINGW_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TESSELLON_MINGW_PREFIX})
  # pkg-config reads the prefix's .pc files only (they name absolute paths).
  set(ENV{PKG_CONFIG_LIBDIR} ${TESSELLON_MINGW_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries are static: a program is one .exe that needs only Windows' own DLLs
# (MinGW's C++ runtime and winpthread linked in too).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
