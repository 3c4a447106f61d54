#!/usr/bin/env bash
# Builds the two programs for release and packs them for users:
#   dist/Veyra-<version>-x64-portable.zip   both programs, readme, licence
#   dist/Veyra-<version>-x64-installer.exe      the installer (NSIS)
# Installs what is missing first (tools/setup.sh).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/setup.sh

build=build/dist
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target installer

version=$(sed -n 's/^#define VEYRA_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/veyra_version.h")
stage=$build/stage
mkdir -p dist
zip=dist/Veyra-$version-x64-portable.zip
rm -f "$zip"
python3 - "$zip" "$stage" <<'PY'
import os, sys, zipfile
out, stage = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("Veyra.exe", "VeyraConf.exe", "readme.txt", "LICENSE.txt"):
        z.write(os.path.join(stage, name), "Veyra/" + name)
PY
cp "$build/Veyra-installer.exe" "dist/Veyra-$version-x64-installer.exe"
echo "dist: $zip"
echo "dist: dist/Veyra-$version-x64-installer.exe"
