#!/usr/bin/env bash
# Regenerates the pictures in docs/ from the end-to-end tests: builds the
# Windows tree, runs every test under tests/ui in one Wine session (the tests
# save their pictures under build/win/tests/ui/output/), then copies each
# picture over the docs/ file of the same name.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j2

. tools/wine-env.sh
trap veyra_cleanup EXIT
veyra_start_session
timeout 120 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
out=build/win/tests/ui/output
rm -rf "$out"
# A failing test still leaves its pictures; the copy below says what it took.
ctest --test-dir build/win -L ui --output-on-failure || true

declare -A rename=([details.png]=full.png [color_dialog.png]=conf_color_dialog.png
    [color_dialog_picked.png]=conf_color_dialog_picked.png)
copied=0
while IFS= read -r -d '' picture; do
    name=$(basename "$picture")
    target=docs/${rename[$name]:-$name}
    if [[ -f $target ]]; then
        cp "$picture" "$target"
        echo "screenshots: $target"
        copied=$((copied + 1))
    fi
done < <(find "$out" -name '*.png' -print0)
echo "screenshots: $copied pictures updated in docs/"
