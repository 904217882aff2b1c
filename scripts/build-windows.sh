#!/usr/bin/env bash
# Builds Tessellon for 64-bit Windows on this Debian machine and packs it:
#   build-windows/tessellon-windows-x64.zip   the programs, a README in Chinese and, with
#                                             the window, Qt's DLLs, plugins and texts
#
# The libraries come from Debian's source packages of this release (apt-get source;
# scripts/install-deps.sh writes the deb-src entry and installs MinGW-w64, Wine and zip),
# cross-compiled with MinGW-w64 into a cache folder outside the tree, static, and linked
# into the programs. A library already built from the same Debian version is reused (a
# stamp per library records it). Then the project is configured with
# cmake/mingw-w64-x86_64.cmake into build-windows/ and built.
#
# Usage: scripts/build-windows.sh [--cli-only] [--tests] [--smoke]
#   --cli-only   tessellon-cli.exe only (no Qt, no window): what CI builds
#   --tests      then also GoogleTest (from Debian's source package, cached as the other
#                libraries) and the unit tests that need no server or child process,
#                run under Wine by CTest (tests/windows/wine_setup.py); the last line
#                says "N passed, M failed" (CTest tests: one per suite)
#   --smoke      then runs the window's smoke test under Wine (tests/windows/window_smoke.py:
#                Xvfb, the storage emulator, a click on 上传, a hand-over) and keeps a
#                picture of the window in build-windows/smoke.png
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
smoke=0
for arg in "$@"; do
  case "$arg" in
    --cli-only) cli_only=1 ;;
    --tests) tests=1 ;; # the unit tests under Wine: see the section at the end
    --smoke) smoke=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $arg (see --help)" >&2; exit 2 ;;
  esac
done
if ((smoke && cli_only)); then
  echo "--smoke tries the window, which --cli-only leaves out" >&2
  exit 2
fi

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

# Qt's base modules (Core, Gui, Widgets, Network and the Windows platform plugin) as
# DLLs, from the same Debian version as the build machine's Qt: the cross build uses
# that Qt's host tools (moc, rcc, uic), which must match it. Debian's source leaves out
# the tablet library (src/3rdparty/wintab), so tablet events are off. Everything the
# window does not use is left out to shorten the build; Qt's own copies of zlib, libpng,
# PCRE2, HarfBuzz and double-conversion are built into its DLLs (none of the static
# libraries above).
build_qt() {
  local host_version
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
  if [[ "$host_version" != "$(debian_version qt6-base)" ]]; then
    echo "the host's Qt (qt6-base-dev ${host_version:-not installed}) differs from the" \
      "source package qt6-base $(debian_version qt6-base): run scripts/install-deps.sh" >&2
    return 1
  fi
  # Qt 6.4's Windows plugin uses the DirectWrite font database whenever DirectWrite 3 is
  # there, but Qt Gui builds that database only with Direct2D, which is left out: the
  # plugin then falls back to its GDI font database, as Gui's own condition says.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    src/plugins/platforms/windows/qwindowsintegration.cpp
  cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DINPUT_opengl=no -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_icu=OFF -DFEATURE_freetype=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
  cmake --build build-mingw -j "$jobs"
  cmake --install build-mingw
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
# Qt from Debian's qt6-base source package, into the same prefix (about 40 minutes with
# two jobs the first time; cached afterwards). --cli-only leaves it out.
window=OFF
if ((!cli_only)); then
  library qt6-base qt
  window=ON
fi

log "tessellon for Windows into build-windows/"
project_started=$SECONDS
# Optimised as the Linux build is (-O2): at -O3 GCC 12 warns wrongly about the standard
# library's string copies.
# The window's Qt is found in the prefix; its build tools (moc, uic) are the host's.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTESSELLON_MINGW_PREFIX="$prefix" \
  -DTESSELLON_BUILD_WINDOW=$window -DTESSELLON_BUILD_TESTS=OFF \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
targets=(tessellon-cli)
if [[ $window == ON ]]; then targets+=(tessellon); fi
cmake --build build-windows -j "$jobs" --target "${targets[@]}"
log "the programs took $((SECONDS - project_started)) s"

# ---- the package ----
package=build-windows/package
rm -rf "$package" build-windows/tessellon-windows-x64.zip
folder=$package/Tessellon
mkdir -p "$folder"
for target in "${targets[@]}"; do cp "build-windows/$target.exe" "$folder/"; done
"$host-strip" "$folder/"*.exe
# The README in Chinese, with a byte-order mark and CRLF line ends for Notepad.
cp data/windows/README.txt "$folder/README.txt"

windows_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|ws2_32|crypt32|bcrypt|secur32|normaliz|wldap32|iphlpapi|msvcrt|ucrtbase|api-ms-win-.*|shlwapi|version|winmm|imm32|dwmapi|uxtheme|dwrite|d3d11|dxgi|d3d9|opengl32|setupapi|netapi32|userenv|wtsapi32|winspool|rpcrt4|mpr|authz|ntdll|dnsapi|shcore|winhttp)\.dll$'

# The DLLs `binary` imports that are neither Windows' own nor in the package yet.
unshipped_imports() {
  local dll
  while read -r dll; do
    if [[ -e "$folder/$dll" ]] || [[ "${dll,,}" =~ $windows_dlls ]]; then continue; fi
    echo "$dll"
  done < <("$host-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p')
}

# The file of DLL $1 among Qt's (the prefix) and MinGW's runtime (libstdc++, libgcc,
# winpthread, which Qt's DLLs link to); nothing when neither has it.
dll_file() {
  local file
  for file in "$prefix/bin/$1" "$("$host-g++-posix" -print-file-name="$1")" \
    "/usr/$host/lib/$1"; do
    if [[ -f "$file" ]]; then
      echo "$file"
      return
    fi
  done
}

if [[ $window == ON ]]; then
  # What windeployqt does on Windows (Debian's Qt has none): the platform plugin and
  # the styles beside the program, then every DLL the programs and those plugins
  # import, and what those import in turn.
  mkdir -p "$folder/platforms" "$folder/translations"
  cp "$prefix/plugins/platforms/qwindows.dll" "$folder/platforms/"
  if compgen -G "$prefix/plugins/styles/*.dll" >/dev/null; then
    mkdir -p "$folder/styles"
    cp "$prefix/plugins/styles/"*.dll "$folder/styles/"
  fi
  # Qt finds its plugins and the translations through qt.conf beside the program.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' \
    >"$folder/qt.conf"
  # Qt's own texts (buttons of its dialogs) in Chinese, as the Linux window has them.
  translation=/usr/share/qt6/translations/qtbase_zh_CN.qm
  [[ -f $translation ]] || { echo "$translation is missing: run scripts/install-deps.sh" >&2; exit 1; }
  cp "$translation" "$folder/translations/"
  for ((round = 0; round < 8; round++)); do
    added=0
    while read -r binary; do
      while read -r dll; do
        [[ -e "$folder/$dll" ]] && continue
        file=$(dll_file "$dll")
        [[ -n "$file" ]] || continue  # reported by the check below
        cp "$file" "$folder/$dll"
        added=1
      done < <(unshipped_imports "$binary")
    done < <(find "$folder" -name '*.exe' -o -name '*.dll')
    ((added)) || break
  done
  "$host-strip" --strip-unneeded "$folder/"*.dll "$folder/"*/*.dll
fi

# Every DLL a program or a shipped DLL imports is shipped (beside the programs) or
# Windows' own.
missing=()
while read -r binary; do
  while read -r dll; do
    missing+=("${binary#"$folder/"} needs $dll")
  done < <(unshipped_imports "$binary")
done < <(find "$folder" -name '*.exe' -o -name '*.dll')
if ((${#missing[@]} > 0)); then
  printf '%s\n' "${missing[@]}" >&2
  echo "the package would need DLLs that are neither shipped nor Windows' own" >&2
  exit 1
fi

(cd "$package" && zip -qr ../tessellon-windows-x64.zip Tessellon)
log "build-windows/tessellon-windows-x64.zip: $(stat -c %s build-windows/tessellon-windows-x64.zip) bytes"
for program in "$folder/"*.exe; do
  log "$(basename "$program"): $(stat -c %s "$program") bytes"
done
log "the whole build took $((SECONDS - started)) s"

if ((smoke)); then
  log "the window's smoke test under Wine"
  # A Wine prefix of the test's own: it ends the Wine processes of its prefix when done.
  /usr/bin/python3 tests/windows/window_smoke.py --zip build-windows/tessellon-windows-x64.zip \
    --emulator tools/storage_emulator.py --wineprefix "$cache/wine-window" \
    --screenshot build-windows/smoke.png
fi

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
