#!/usr/bin/env bash
# Fails when a program imports a DLL of the compiler's runtime instead of only
# the system's.
set -eu
status=0
for exe in "$@"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    [ -n "$dlls" ] || { echo "$exe: no import table read"; status=1; continue; }
    while read -r dll; do
        case "${dll,,}" in
            libstdc++*|libgcc*|libwinpthread*|*mingw*) echo "$exe imports $dll"; status=1 ;;
        esac
    done <<<"$dlls"
    echo "$exe imports: $(echo $dlls)"
done
exit $status
