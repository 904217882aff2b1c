#!/usr/bin/env bash
# Installs the storage service's official Node.js SDK (npm package qiniu, at the
# version pinned in tests/tools/node-sdk/package.json) into a cache folder outside
# the source tree, where tests/tools/sdk_conformance.js finds it:
#   $TESSELLON_NODE_SDK_DIR, or else
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tessellon/node-qiniu-<version>
# (CMake computes the same folder, in its cache variable TESSELLON_NODE_SDK_DIR).
# Idempotent and quick: nothing is fetched when that version is already there.
# Prints the folder.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
pin="$source_dir/tests/tools/node-sdk/package.json"
version=$(sed -n 's/^ *"qiniu": *"\([^"]*\)".*/\1/p' "$pin")
if [[ -z "$version" ]]; then
  echo "install-node-sdk: no qiniu version in $pin" >&2
  exit 1
fi
# Without HOME, the user's home folder from the password database, as Node.js finds it.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
dir=${TESSELLON_NODE_SDK_DIR:-${XDG_CACHE_HOME:-$home/.cache}/tessellon/node-qiniu-$version}

installed_version() {
  sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$1/node_modules/qiniu/package.json" 2>/dev/null | head -n 1
}

if [[ "$(installed_version "$dir")" == "$version" ]]; then
  echo "$dir"
  exit 0
fi

if ! command -v npm >/dev/null; then
  echo "install-node-sdk: npm is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# Installed beside the folder, then moved in place: an interrupted install never
# leaves a folder that looks complete.
mkdir -p "$(dirname "$dir")"
work=$(mktemp -d "$dir.partial.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$pin" "$work/package.json"
npm install --prefix "$work" --omit=dev --ignore-scripts --no-audit --no-fund \
  --loglevel=error >&2
if [[ "$(installed_version "$work")" != "$version" ]]; then
  echo "install-node-sdk: npm did not install qiniu $version" >&2
  exit 1
fi
rm -rf "$dir"
mv "$work" "$dir"
trap - EXIT
echo "$dir"
