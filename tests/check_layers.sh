#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own. The
# layers of Veyra, lowest first:
#   framework < app < procinfo < controls < properties < views < mainwnd
# A layer includes only from itself and the layers below it. The program's
# entry, where the application object is given the main dialog, sits above
# them all. VeyraConf (src/conf) is a program of its own over the shared
# layers: it takes nothing of Veyra's windows (views, mainwnd), and no layer
# of Veyra takes anything of it.
#
# An include is resolved as the compiler resolves it: a quoted name first
# beside the including file, then in src/; a name in angle brackets in src/.
# "../" in either form counts where it leads.
#
#   check_layers.sh [SOURCE_ROOT]   (the default is the tree this script is in)
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"
[[ -d src ]] || { echo "check_layers: no src/ under $root"; exit 2; }

declare -A rank=([framework]=0 [app]=1 [procinfo]=2 [controls]=3 [properties]=4 [views]=5 [mainwnd]=6
    [conf]=7)
# The entry may include every layer.
entry=src/app/main.cpp

# Lexical normalisation of a relative path into $normal: "a/./b/../c" is
# "a/c"; a path that climbs out of the tree keeps its leading "..". (Results
# go through variables: a subshell per include would make the check slow.)
normalise() {
    local IFS=/ part out=()
    for part in $1; do
        case $part in
            '' | .) ;;
            ..) if ((${#out[@]})) && [[ ${out[-1]} != .. ]]; then unset 'out[-1]'; else out+=(..); fi ;;
            *) out+=("$part") ;;
        esac
    done
    normal="${out[*]}"
}

# The layer of a path under src/ into $layer ("src/views/x.h" is views); empty
# for anything else (resource ids, the generated version header, system
# headers).
layer_of() {
    layer=
    local rest=${1#src/}
    [[ $1 == src/* && $rest == */* ]] || return 0
    local top=${rest%%/*}
    [[ -n ${rank[$top]:-} ]] && layer=$top
    return 0
}

# allowed FROM TO: may a file of layer FROM include one of layer TO?
allowed() {
    local from=$1 to=$2
    if [[ $from == conf ]]; then
        [[ $to != views && $to != mainwnd ]]
        return
    fi
    ((rank[$to] <= rank[$from]))
}

status=0
checked=0
while IFS= read -r -d '' file; do
    layer_of "$file"
    from=$layer
    [[ -n $from && $file != "$entry" ]] || continue
    checked=$((checked + 1))
    dir=${file%/*}
    line_no=0
    while IFS= read -r line || [[ -n $line ]]; do
        line_no=$((line_no + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
        quote=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
        target=
        if [[ $quote == '"' ]]; then
            normalise "$dir/$name"
            if [[ -e $normal || /$name/ == */../* ]]; then target=$normal; fi
        fi
        if [[ -z $target ]]; then
            normalise "src/$name"
            target=$normal
        fi
        layer_of "$target"
        to=$layer
        [[ -n $to ]] || continue
        if ! allowed "$from" "$to"; then
            close='"'
            [[ $quote == '<' ]] && close='>'
            echo "$file:$line_no: $from includes $to: #include $quote$name$close"
            status=1
        fi
    done <"$file"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)

((checked > 0)) || { echo "check_layers: no sources found under $root/src"; exit 2; }
if ((status)); then
    echo "check_layers: includes above their layer (framework < app < procinfo < controls < properties < views < mainwnd; conf takes neither views nor mainwnd)"
else
    echo "check_layers: $checked files, every include within its layer or below"
fi
exit $status
