#!/usr/bin/env bash
# Builds Tessellon for 64-bit Windows on this Debian machine and packs it:
#   build-windows/tessellon-windows-x64.zip   the programs, a README in Chinese
#
# The libraries come from Debian's source packages of this release (apt-get source;
# scripts/install-deps.sh writes the deb-src entry and installs MinGW-w64, Wine and zip),
# cross-compiled with MinGW-w64 into a cache folder outside the tree, static, and linked
# into the programs. A library already built from the same Debian version is reused (a
# stamp per library records it). Then the project is configured with
# cmake/mingw-w64-x86_64.cmake into build-windows/ and built.
#
# Usage: scripts/build-windows.sh [--cli-only] [--tests]
#   --cli-only   tessellon-cli.exe only (no Qt, no window): what CI builds
#   --tests      then also GoogleTest (from Debian's source package, cached as the other
#                libraries) and the unit tests that need no server or child process,
#                run under Wine by CTest (tests/windows/wine_setup.py); the last line
#                says "N passed, M failed" (CTest tests: one per suite)
# Environment:
#   TESSELLON_MINGW_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/tessellon-mingw)
#   TESSELLON_MINGW_JOBS    parallel compile jobs (default 2)
#
# The zip is checked before it is written: every DLL the programs import must be in
# the zip or one of Windows' own; the script fails otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cli_only=0
tests=0
for arg in "$@"; do
  case "$arg" in
    --cli-only) cli_only=1 ;;
    --tests) tests=1 ;; # the unit tests under Wine: see the section at the end
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $arg (see --help)" >&2; exit 2 ;;
  esac
done

host=x86_64-w64-mingw32
cache=${TESSELLON_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellon-mingw}
jobs=${TESSELLON_MINGW_JOBS:-2}
prefix=$cache/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# Bumped when a library's build recipe below changes, so that cached builds are redone.
recipe=1

for tool in "$host-gcc-posix" "$host-g++-posix" "$host-objdump" cmake ninja zip dpkg-source; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
mkdir -p "$cache/src" "$cache/stamps" "$prefix/include" "$prefix/lib/pkgconfig"
export TESSELLON_MINGW_PREFIX=$prefix
CC="$host-gcc-posix"
AR="$host-ar"
RANLIB="$host-ranlib"
CFLAGS="-O2"

log() { echo "== $* =="; }

# The Debian version of source package $1 that apt-get source fetches (epoch left out).
debian_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null |
    sed -n "s/^'[^']*' ${1}_\(.*\)\.dsc .*/\1/p" | head -n 1
}

# Fetches and unpacks source package $1 (its Debian patches applied) into a fresh
# folder and prints the unpacked tree's path.
unpack_source() {
  local package=$1 version=$2
  local folder=$cache/src/$package-$version
  rm -rf "$folder"
  mkdir -p "$folder"
  (cd "$folder" && apt-get source -qq "$package" >/dev/null 2>"$folder/apt-get-source.log") || {
    cat "$folder/apt-get-source.log" >&2
    echo "apt-get source $package failed: is there a deb-src entry (scripts/install-deps.sh)?" >&2
    return 1
  }
  find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Runs build_$2 in the unpacked source of Debian package $1 unless the stamp says
# that this version was built with this recipe already.
library() {
  local package=$1 name=$2
  local version
  version=$(debian_version "$package")
  [[ -n "$version" ]] || { echo "no source package $package: run scripts/install-deps.sh" >&2; exit 1; }
  local stamp="$cache/stamps/$name" wanted="$package $version recipe $recipe"
  if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
    log "$name: $package $version (cached)"
    return
  fi
  log "$name: $package $version"
  local started=$SECONDS source
  source=$(unpack_source "$package" "$version")
  (cd "$source" && "build_$name" >"$cache/src/$name.log" 2>&1) || {
    tail -n 40 "$cache/src/$name.log" >&2
    echo "building $name failed; its log: $cache/src/$name.log" >&2
    exit 1
  }
  echo "$wanted" >"$stamp"
  rm -rf "$(dirname "$source")"
  log "$name took $((SECONDS - started)) s"
}

# A CMake project in the current folder, configured for Windows, built and installed
# into the prefix as static libraries.
cmake_library() {
  cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build build-mingw -j "$jobs"
  cmake --install build-mingw
}

# A library of plain C files compiled by hand: lib$1.a from the files after it.
archive_library() {
  local name=$1
  shift
  local objects=()
  for file in "$@"; do
    local object="${file%.c}.o"
    $CC $CFLAGS -I"$prefix/include" ${EXTRA_CFLAGS:-} -c "$file" -o "$object"
    objects+=("$object")
  done
  rm -f "$prefix/lib/lib$name.a"
  $AR rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

# Debian's zlib source leaves out the Windows build files: the library's C files by hand.
build_zlib() {
  archive_library z adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
    gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  install -m 644 zlib.h zconf.h "$prefix/include/"
}

build_png() {
  cmake_library -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# With SIMD (nasm) as Debian's own build: the encoder's bytes do not depend on it.
build_jpeg() {
  cmake_library -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    -DCMAKE_SYSTEM_PROCESSOR=AMD64
}

# giflib has no Windows build files: its library's C files by hand.
build_gif() {
  archive_library gif dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c quantize.c
  install -m 644 gif_lib.h "$prefix/include/"
}

build_tiff() {
  cmake_library -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF \
    -Dpixarlog=ON -Djpeg=ON -Dzlib=ON
}

build_webp() {
  cmake_library -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
}

# libdeflate's release has no Windows build files: its library's C files by hand.
build_deflate() {
  EXTRA_CFLAGS="-I." archive_library deflate lib/*.c lib/x86/*.c
  install -m 644 libdeflate.h "$prefix/include/"
}

# Duktape's distributable source (src/) is one C file; a pkg-config file as Debian's
# package has, for the project's pkg_check_modules(duktape).
build_duktape() {
  EXTRA_CFLAGS="-Isrc" archive_library duktape src/duktape.c
  install -m 644 src/duktape.h src/duk_config.h "$prefix/include/"
  local version
  version=$(sed -n 's/^#define DUK_VERSION *\([0-9]*\)L*$/\1/p' src/duktape.h)
  cat >"$prefix/lib/pkgconfig/duktape.pc" <<EOF
prefix=$prefix
Name: duktape
Description: Duktape, an embeddable JavaScript engine (cross-built for Windows)
Version: $((version / 10000)).$((version / 100 % 100)).$((version % 100))
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lduktape
EOF
}

# libcurl for HTTP and HTTPS only, over Schannel (Windows' own TLS and certificate
# store): no OpenSSL is shipped.
build_curl() {
  cmake_library -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_UNIX_SOCKETS=OFF -DCURL_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}

# GoogleTest and GoogleMock, for the unit tests (--tests only). Windows' own threads
# rather than MinGW's POSIX threads, as GoogleTest is built for Windows elsewhere.
build_gtest() {
  cmake_library -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

build_sqlite() {
  local amalgamation
  amalgamation=$(find . -name sqlite3.c -print -quit)
  if [[ -z "$amalgamation" ]]; then
    # The full source tree: its amalgamation is made by its own build (tclsh).
    ./configure --disable-tcl >/dev/null
    make sqlite3.c
    amalgamation=./sqlite3.c
  fi
  local folder
  folder=$(dirname "$amalgamation")
  EXTRA_CFLAGS="-DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_DQS=0" \
    archive_library sqlite3 "$amalgamation"
  install -m 644 "$folder/sqlite3.h" "$prefix/include/"
}

started=$SECONDS
log "libraries into $prefix"
library zlib zlib
library libpng1.6 png
library libjpeg-turbo jpeg
library giflib gif
library tiff tiff
library libwebp webp
library libdeflate deflate
library duktape duktape
library curl curl
library sqlite3 sqlite
log "libraries took $((SECONDS - started)) s"

# ---- the window ----
# Qt 6 cross-built from Debian's qt6-base source package goes here, into the same
# prefix, as one more `library` line; then TESSELLON_BUILD_WINDOW follows --cli-only.
# Until then the window is not built for Windows.
window=OFF
if ((!cli_only)); then
  echo "The window (Qt) is not built for Windows yet: building tessellon-cli.exe only." >&2
fi

log "tessellon for Windows into build-windows/"
project_started=$SECONDS
# Optimised as the Linux build is (-O2): at -O3 GCC 12 warns wrongly about the standard
# library's string copies.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTESSELLON_MINGW_PREFIX="$prefix" \
  -DTESSELLON_BUILD_WINDOW=$window -DTESSELLON_BUILD_TESTS=OFF
cmake --build build-windows -j "$jobs" --target tessellon-cli
log "the programs took $((SECONDS - project_started)) s"

# ---- the package ----
package=build-windows/package
rm -rf "$package" build-windows/tessellon-windows-x64.zip
mkdir -p "$package/Tessellon"
programs=(build-windows/tessellon-cli.exe)
cp "${programs[@]}" "$package/Tessellon/"
"$host-strip" "$package/Tessellon/"*.exe
# The README in Chinese, with a byte-order mark and CRLF line ends for Notepad.
cp data/windows/README.txt "$package/Tessellon/README.txt"

# Every DLL a program or a shipped DLL imports is shipped or Windows' own.
windows_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|ws2_32|crypt32|bcrypt|secur32|normaliz|wldap32|iphlpapi|msvcrt|ucrtbase|api-ms-win-.*|shlwapi|version|winmm|imm32|dwmapi|uxtheme|dwrite|d3d11|dxgi|d3d9|opengl32|setupapi|netapi32|userenv|wtsapi32|winspool|rpcrt4|mpr|authz|ntdll)\.dll$'
missing=()
for binary in "$package/Tessellon/"*.exe "$package/Tessellon/"*.dll; do
  [[ -e "$binary" ]] || continue
  while read -r dll; do
    lower=${dll,,}
    if [[ -e "$package/Tessellon/$dll" ]] || [[ "$lower" =~ $windows_dlls ]]; then continue; fi
    missing+=("$(basename "$binary") needs $dll")
  done < <("$host-objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done
if ((${#missing[@]} > 0)); then
  printf '%s\n' "${missing[@]}" >&2
  echo "the package would need DLLs that are neither shipped nor Windows' own" >&2
  exit 1
fi

(cd "$package" && zip -qr ../tessellon-windows-x64.zip Tessellon)
log "build-windows/tessellon-windows-x64.zip: $(stat -c %s build-windows/tessellon-windows-x64.zip) bytes"
log "the whole build took $((SECONDS - started)) s"

# ---- the unit tests under Wine (--tests) ----
# GoogleTest cross-built into the prefix like the libraries above; then the Windows build
# is configured again with the tests (the ones that need no server or child process: see
# tests/CMakeLists.txt), built, and run by CTest under Wine in the prefix and locale of
# tests/windows/wine_cli_check.py. Every suite is one CTest test; the last line is
# "N passed, M failed" over them, and the status is not 0 when one failed.
if ((tests)); then
  tests_started=$SECONDS
  library googletest gtest
  python=$(command -v python3)
  "$python" tests/windows/wine_setup.py prepare
  log "the unit tests for Windows into build-windows/"
  cmake -S . -B build-windows -DTESSELLON_BUILD_TESTS=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$python;$root/tests/windows/wine_setup.py;run;--"
  cmake --build build-windows -j "$jobs"
  log "the unit tests under Wine"
  ctest_status=0
  ctest --test-dir build-windows -j "$jobs" --output-on-failure | tee build-windows/ctest.log ||
    ctest_status=$?
  log "the unit tests took $((SECONDS - tests_started)) s"
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' \
    build-windows/ctest.log)
  if [[ -z "$counts" ]]; then
    echo "0 passed, 1 failed"
    exit 1
  fi
  read -r failed total <<<"$counts"
  echo "$((total - failed)) passed, $failed failed"
  if ((ctest_status != 0 || failed != 0)); then exit 1; fi
fi
