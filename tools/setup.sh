#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Veyra
# need. Checks first and installs only what is missing, so a second run costs
# one dpkg-query.
set -euo pipefail

packages=(
    cmake make g++
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64
    # Wine loads these X extensions at run time; they are only recommended, and
    # taking Wine's recommendations would also bring fonts-wine, whose Tahoma
    # has no Chinese glyphs.
    libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1
    libxfixes3 libxxf86vm1
    xvfb xdotool imagemagick x11-utils fonts-wqy-microhei
    googletest libgtest-dev
    python3
    # The second compiler: clang against the same mingw-w64 libraries.
    clang lld
    # The installer.
    nsis
)

missing=()
declare -A have=()
while read -r name state; do
    [[ $state == installed ]] && have[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
    [[ -n ${have[$p]:-} ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q
    # Another install may hold apt's locks right now: wait for it, not fail.
    -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
if ((EUID != 0)); then
    command -v sudo >/dev/null || {
        echo "setup: missing packages (${missing[*]}); run as root or install sudo" >&2
        exit 1
    }
    apt=(sudo "${apt[@]}")
fi

echo "setup: installing ${missing[*]}"
# An update can still fail for a while (another update holding the lists, a
# mirror in the middle of a sync): try again until the deadline.
deadline=$((SECONDS + 600))
until "${apt[@]}" update; do
    if ((SECONDS >= deadline)); then
        echo "setup: apt-get update kept failing" >&2
        exit 1
    fi
    echo "setup: apt-get update failed; trying again in 10 s" >&2
    sleep 10
done
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
