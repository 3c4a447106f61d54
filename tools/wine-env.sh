# Wine environment for building, running and testing Veyra. Source it:
#
#   . tools/wine-env.sh
#   veyra_start_session || exit 1     # prefix, display, wineserver
#   trap veyra_cleanup EXIT
#
# The prepared prefix lives in the user's cache, outside the work tree, named
# after a hash of this file, tools/wine-prefix.reg and the Wine installation:
# change any of them and the next run prepares a fresh prefix instead of
# reusing a stale one. Runs never use it directly: each takes a private copy
# (binaries hard-linked, so it costs a fraction of a second) and throws it away
# afterwards. Every run thus starts from the same state, and runs that happen
# at the same time cannot share a wineserver whose desktop lives on another
# run's display.

VEYRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

export WINEARCH=win64
# No debug channels; no Mono or Gecko install prompts; a crash ends the process
# instead of waiting forever in winedbg.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

VEYRA_CACHE_DIR=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/veyra
# Wine updates a prefix when its wine.inf is newer than the prefix; that update
# would rewrite the hard-linked binaries of the copies, so a new Wine gets a new
# prefix instead.
VEYRA_PREFIX_KEY=$({
    cat "$VEYRA_ROOT/tools/wine-env.sh" "$VEYRA_ROOT/tools/wine-prefix.reg"
    stat -c %Y /usr/share/wine/wine.inf 2>/dev/null
} | sha256sum | cut -c1-16)
VEYRA_BASE_PREFIX=$VEYRA_CACHE_DIR/wine-$VEYRA_PREFIX_KEY

# Inside a session (tools/test.sh exports VEYRA_WINE_SESSION=1 for the tests it
# runs) WINEPREFIX already names the session's copy.
if [[ ${VEYRA_WINE_SESSION:-} != 1 || -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$VEYRA_BASE_PREFIX
fi

# What this shell started or made, so veyra_cleanup stops and removes that and
# nothing else. Not exported: a child that sources this file must not think it
# owns them.
VEYRA_XVFB_PID=
VEYRA_WINESERVER_PID=
VEYRA_OWN_PREFIX=
VEYRA_WATCHER_PID=

# Creates the prepared prefix once. A lock keeps two runs from building it at
# the same time; the stamp is written last, so a preparation that was
# interrupted is thrown away and done again.
veyra_prepare_prefix() {
    local stamp=$VEYRA_BASE_PREFIX/.veyra-ready
    if [[ -f $stamp ]]; then
        # Marks the prefix as in use, so pruning spares it.
        touch "$stamp"
        return 0
    fi
    mkdir -p "$VEYRA_CACHE_DIR" || return 1
    (
        if ! flock -w 900 9; then
            echo "wine-env: timed out waiting for $VEYRA_BASE_PREFIX.lock" >&2
            exit 1
        fi
        [[ -f $stamp ]] && exit 0
        export WINEPREFIX=$VEYRA_BASE_PREFIX
        _veyra_build_prefix
    ) 9>"$VEYRA_BASE_PREFIX.lock"
}

_veyra_build_prefix() {
    local log=$WINEPREFIX.log started=$SECONDS
    echo "wine-env: preparing Wine prefix $WINEPREFIX (once; log: $log)" >&2
    rm -rf "$WINEPREFIX"
    : >"$log"
    # No display while booting: wineboot would otherwise open its progress
    # window on whatever screen the caller has.
    if ! env -u DISPLAY timeout 600 wineboot -i >>"$log" 2>&1; then
        echo "wine-env: wineboot -i failed" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    # wineboot returns before the services it started have written the
    # registry; wait for the server to go away with them.
    timeout 300 wineserver -w >>"$log" 2>&1

    local reg=$VEYRA_ROOT/tools/wine-prefix.reg
    if ! env -u DISPLAY timeout 300 wine regedit /S "Z:${reg//\//\\}" >>"$log" 2>&1; then
        echo "wine-env: importing $reg failed" >&2
        return 1
    fi
    timeout 300 wineserver -w >>"$log" 2>&1
    if ! grep -q 'WenQuanYi Micro Hei' "$WINEPREFIX/user.reg"; then
        echo "wine-env: font replacements missing from the prefix after the import" >&2
        return 1
    fi

    _veyra_install_marlett >>"$log" 2>&1 ||
        echo "wine-env: marlett.ttf not installed; caption buttons may show letters" >&2

    touch "$WINEPREFIX/.veyra-ready"
    echo "wine-env: prefix ready in $((SECONDS - started)) s" >&2
    _veyra_prune_prefixes
}

# Wine draws caption buttons and arrows with Marlett. Only that font is taken
# from Debian's fonts-wine: installing the whole package brings a Tahoma without
# Chinese glyphs, which would win over the WenQuanYi replacement.
_veyra_install_marlett() {
    local fonts=$WINEPREFIX/drive_c/windows/Fonts tmp rc=1
    mkdir -p "$fonts" || return 1
    tmp=$(mktemp -d) || return 1
    # The download folder is private to us, so apt's own download user could not
    # write into it.
    if (cd "$tmp" && timeout 300 apt-get -o APT::Sandbox::User=root download fonts-wine) &&
        dpkg-deb -x "$tmp"/fonts-wine_*.deb "$tmp/x" &&
        cp "$tmp/x/usr/share/wine/fonts/marlett.ttf" "$fonts/"; then
        rc=0
    fi
    rm -rf "$tmp"
    return $rc
}

# A prepared prefix takes some 700 MB, and each change of its preparation makes
# a new one. Drops the others that no run has used for two days (an older
# checkout may still use its own) and that nobody is preparing right now.
_veyra_prune_prefixes() {
    local dir stamp
    for dir in "$VEYRA_CACHE_DIR"/wine-*/; do
        dir=${dir%/}
        [[ $dir == "$VEYRA_BASE_PREFIX" || ! -d $dir ]] && continue
        stamp=$dir/.veyra-ready
        [[ -e $stamp ]] || stamp=$dir
        [[ -n $(find "$stamp" -maxdepth 0 -mmin +2880 2>/dev/null) ]] || continue
        (flock -n 9 && rm -rf "$dir" "$dir.log") 9>"$dir.lock" && rm -f "$dir.lock"
    done
}

# Files Wine only ever reads once the prefix exists: shared with the copies.
_veyra_shared_files=(
    -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' -o -iname '*.drv'
    -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax'
    -o -iname '*.tlb' -o -iname '*.ds' -o -iname '*.com' -o -iname '*.msstyles'
    -o -iname '*.nls' -o -iname '*.ttf'
)

# Points WINEPREFIX at a private copy of the prepared prefix, removed again by
# veyra_cleanup. Registry, ini and other files Wine writes are real copies; the
# binaries are hard links.
veyra_use_private_prefix() {
    local base=$VEYRA_BASE_PREFIX copy
    veyra_prepare_prefix || return 1
    # Copies left behind by runs that were killed.
    find "$VEYRA_CACHE_DIR" -maxdepth 1 -name 'run-*' -mmin +1440 \
        -exec rm -rf {} + 2>/dev/null
    copy=$(mktemp -d "$VEYRA_CACHE_DIR/run-XXXXXX") || return 1
    # The wineserver file names the server folder of the prepared prefix.
    if ! (cd "$base" &&
        find . -type f \( "${_veyra_shared_files[@]}" \) -prune -o ! -name wineserver -print0 |
        tar --null --no-recursion -T - -cf - | tar -C "$copy" -xpf - &&
        find . -type f \( "${_veyra_shared_files[@]}" \) -print0 |
        xargs -0 -r cp -l --parents -t "$copy"); then
        echo "wine-env: copying $base failed" >&2
        rm -rf "$copy"
        return 1
    fi
    VEYRA_OWN_PREFIX=$copy
    export WINEPREFIX=$copy
}

# Starts Xvfb when there is no display, and exports DISPLAY.
veyra_start_display() {
    [[ -n ${DISPLAY:-} ]] && return 0
    local numfile log pid num= deadline=$((SECONDS + 30))
    numfile=$(mktemp) && log=$(mktemp) || return 1
    # -displayfd lets the server pick a free number itself, so two runs
    # starting at once cannot race for the same one. Every Wine process that
    # touches the display is a client: hundreds of helpers need more than 256.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -maxclients 2048 3>"$numfile" >"$log" 2>&1 </dev/null &
    pid=$!
    while ((SECONDS < deadline)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "wine-env: Xvfb exited at start:" >&2
            tail -n 20 "$log" >&2
            rm -f "$numfile" "$log"
            return 1
        fi
        [[ -n $num ]] || num=$(tr -dc 0-9 <"$numfile")
        if [[ -n $num ]] && DISPLAY=:$num xdpyinfo >/dev/null 2>&1; then
            # Xvfb keeps writing to the unlinked log; nobody reads it once up.
            rm -f "$numfile" "$log"
            VEYRA_XVFB_PID=$pid
            export DISPLAY=:$num
            return 0
        fi
        sleep 0.05
    done
    echo "wine-env: Xvfb did not answer within 30 s" >&2
    kill "$pid" 2>/dev/null
    rm -f "$numfile" "$log"
    return 1
}

# The socket of the prefix's wineserver. Debian's Wine keeps it under a
# per-prefix folder named in $WINEPREFIX/wineserver, upstream Wine under
# /tmp/.wine-UID; both name the server folder after the prefix's device and
# inode.
_veyra_server_socket() {
    local dev ino base=/tmp/.wine-$(id -u)
    read -r dev ino < <(stat -c '%D %i' "$WINEPREFIX" 2>/dev/null) || return 1
    [[ -f $WINEPREFIX/wineserver ]] && base=/tmp/$(<"$WINEPREFIX/wineserver")
    printf '%s/server-%s-%x/socket\n' "$base" "$dev" "$ino"
}

# Starts a persistent wineserver for the prefix, so each program starts in tens
# of milliseconds instead of booting the Wine services again. A server that is
# already running for the prefix is used as it is and left alone.
veyra_start_wineserver() {
    local pid rc sock old new deadline=$((SECONDS + 30))
    sock=$(_veyra_server_socket) || return 1
    # A server killed hard leaves its socket behind: only a new one counts.
    old=$(stat -c %i "$sock" 2>/dev/null)
    wineserver -f -p >/dev/null 2>&1 </dev/null &
    pid=$!
    while ((SECONDS < deadline)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            rc=$?
            # 2: the prefix has a server already.
            ((rc == 2)) && return 0
            echo "wine-env: wineserver exited at start ($rc)" >&2
            return 1
        fi
        sock=$(_veyra_server_socket)
        new=$(stat -c %i "$sock" 2>/dev/null)
        if [[ -S $sock && $new != "$old" ]]; then
            VEYRA_WINESERVER_PID=$pid
            return 0
        fi
        sleep 0.02
    done
    echo "wine-env: wineserver did not come up within 30 s" >&2
    kill "$pid" 2>/dev/null
    return 1
}

# Cleans up after this shell once it is gone, should it be killed outright
# (CTest does that to a test or a test discovery that runs out of time). The
# watcher leaves the process tree, or it would be killed along with it.
veyra_watch_session() {
    local shell_pid=$BASHPID
    VEYRA_WATCHER_PID=$(
        setsid bash -c '
            while kill -0 "$1" 2>/dev/null; do sleep 0.5; done
            . "$2/tools/wine-env.sh"
            export WINEPREFIX=$3
            VEYRA_OWN_PREFIX=$3 VEYRA_XVFB_PID=$4 VEYRA_WINESERVER_PID=$5
            veyra_cleanup
        ' _ "$shell_pid" "$VEYRA_ROOT" "$VEYRA_OWN_PREFIX" "$VEYRA_XVFB_PID" \
            "$VEYRA_WINESERVER_PID" </dev/null >/dev/null 2>&1 &
        echo $!
    )
}

# Everything a run of Wine programs needs: a private copy of the prefix, a
# display and a persistent wineserver. Programs started from this shell, such
# as tools/winrun under ctest, see VEYRA_WINE_SESSION=1 and use all three.
veyra_start_session() {
    veyra_use_private_prefix && veyra_start_display && veyra_start_wineserver || return 1
    export VEYRA_WINE_SESSION=1
}

# Waits up to $2 seconds for process $1 to end; kills it when it does not.
_veyra_stop_pid() {
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# Wine processes of a private copy that outlived its wineserver: when the server
# dies with a run that was killed, they hang waiting for a new one. The copy's
# path is unique to this run, so its processes are found by their environment.
_veyra_kill_prefix_processes() {
    local entry pid pids=()
    # grep must not find itself; this shell may have been started with the
    # copy in its environment (the watcher below is).
    while read -r entry; do
        pid=${entry#/proc/}
        pid=${pid%/environ}
        ((pid != BASHPID)) && pids+=("$pid")
    done < <(env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null)
    ((${#pids[@]})) && kill -9 "${pids[@]}" 2>/dev/null
    return 0
}

# Stops what this shell started, by pid, and removes its prefix copy: first the
# wineserver (and with it the Wine processes of the prefix) while their display
# still exists, then Xvfb.
veyra_cleanup() {
    local serverdir=
    if [[ -n $VEYRA_OWN_PREFIX && -f $VEYRA_OWN_PREFIX/wineserver ]]; then
        serverdir=/tmp/$(<"$VEYRA_OWN_PREFIX/wineserver")
    fi
    # Any server of a private copy is ours, also one that wine started itself.
    if [[ -n $VEYRA_WINESERVER_PID || -n $VEYRA_OWN_PREFIX ]]; then
        wineserver -k >/dev/null 2>&1
        if [[ -n $VEYRA_WINESERVER_PID ]]; then
            _veyra_stop_pid "$VEYRA_WINESERVER_PID" 10
        else
            timeout 10 wineserver -w >/dev/null 2>&1
        fi
        VEYRA_WINESERVER_PID=
    fi
    if [[ -n $VEYRA_XVFB_PID ]]; then
        kill "$VEYRA_XVFB_PID" 2>/dev/null
        _veyra_stop_pid "$VEYRA_XVFB_PID" 10
        VEYRA_XVFB_PID=
        unset DISPLAY
    fi
    if [[ -n ${VEYRA_WATCHER_PID:-} ]]; then
        kill "$VEYRA_WATCHER_PID" 2>/dev/null
        VEYRA_WATCHER_PID=
    fi
    if [[ -n $VEYRA_OWN_PREFIX ]]; then
        _veyra_kill_prefix_processes "$VEYRA_OWN_PREFIX"
        [[ $serverdir == /tmp/wine-?* ]] && rm -rf "$serverdir"
        rm -rf "$VEYRA_OWN_PREFIX"
        VEYRA_OWN_PREFIX=
        export WINEPREFIX=$VEYRA_BASE_PREFIX
        unset VEYRA_WINE_SESSION
    fi
    return 0
}
