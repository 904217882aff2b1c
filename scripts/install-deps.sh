#!/usr/bin/env bash
# Installs every Debian package Tessellon needs to build, run and test, then the storage
# service's Node.js SDK that checks the storage emulator (scripts/install-node-sdk.sh).
# Idempotent: it asks apt only for the packages that are missing, and npm only when the
# SDK's pinned version is not installed yet.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config python3 git
  # the compiler cache a second build (another clone, CI's) takes its objects from
  ccache
  # window
  qt6-base-dev libgl-dev
  # Qt's own dialogs and buttons in Chinese, as the window's texts are
  qt6-translations-l10n
  # image files
  libpng-dev libjpeg-dev libgif-dev libtiff-dev zlib1g-dev libdeflate-dev libwebp-dev
  # scripts and HTTP; the system's certificates that HTTPS hosts are checked against (only
  # recommended by libcurl, so not installed without recommends); OpenSSL's headers, whose PEM
  # reader checks a user's certificate file (libcurl's development package only suggests them)
  duktape-dev libcurl4-openssl-dev ca-certificates libssl-dev
  # the page library's database
  libsqlite3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3-pil
  # the imaging fuzzer (libFuzzer is in clang's runtime package); the source layout check
  clang libclang-rt-14-dev clang-format
  # certificates made by the TLS tests
  openssl
  # the window test on a real display, and readable Chinese texts
  xvfb xauth fonts-noto-cjk
  # the journey tests: the real window driven with keys, clicks, drops and the clipboard
  xdotool python3-xlib
  # a private session bus for the desktop notification's test
  dbus-daemon
  # the img lines rendered in a real browser
  chromium
  # the install check: the desktop entry's validator; the Debian package's dependencies
  desktop-file-utils dpkg-dev file
  # the storage emulator's conformance test with the service's Node.js SDK
  nodejs npm
  # the Windows build (scripts/build-windows.sh): MinGW-w64 with POSIX threads (std::thread),
  # Wine to run the program and its tests, zip for the package; dpkg-dev (above) unpacks the
  # dependencies' Debian source packages (apt-get source), which need a deb-src entry (below)
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 zip
  # libjpeg-turbo's SIMD code for Windows is assembled with nasm, as Debian's own build does
  nasm
  # SQLite's amalgamation (sqlite3.c) is made from its Debian source by its own Tcl script
  tcl
)

# Packages that installed packages provide count as installed: a nodejs package of
# another origin may carry npm itself, and then conflicts with Debian's npm.
provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/([^)]*)//; s/:any//; s/^ *//; s/ *$//')

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# The Windows build cross-compiles its libraries from Debian's source packages: apt needs a
# deb-src entry for this release (its point releases carry the security fixes; the security
# archive's sources are not reachable from every machine). Written once, beside the release's
# own entries, only when apt reads no source entry for bookworm yet; apt's lists are then read
# again.
need_update=0
source_lists=$(grep -lsE '^[[:space:]]*(deb-src|Types:.*deb-src)' /etc/apt/sources.list \
  /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources || true)
if [[ -z "$source_lists" ]] || ! grep -qs bookworm $source_lists; then
  $sudo tee /etc/apt/sources.list.d/tessellon-debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || grep -qxF "$p" <<<"$provided" || missing+=("$p")
done

export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]} > 0 || need_update)); then
  $sudo apt-get update -qq
fi
if ((${#missing[@]} > 0)); then
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# As the user who runs the tests (not through sudo), into that user's cache folder.
bash "$(dirname "$0")/install-node-sdk.sh" >/dev/null
