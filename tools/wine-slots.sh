# A pool of Wine sessions for running Windows tests side by side. Source it
# after tools/wine-env.sh.
#
#   veyra_start_slots N DIR    N sessions (prefix copy, display, wineserver each),
#                              described in DIR/slot-K.env; exports VEYRA_WINE_SLOTS=DIR
#   veyra_cleanup_slots        stops and removes them again
#   veyra_take_slot            (tools/winrun) waits for a free session, locks it for
#                              the life of the calling shell and enters it
#
# Tests of one session run one after another, as they always have on a single
# desktop; tests of different sessions share nothing but the machine. The lock
# is a flock on DIR/slot-K.lock held by the shell that took the slot, so a
# test killed outright (a time-out) frees its session with its process.

VEYRA_SLOT_STATE=()   # "prefix xvfb-pid wineserver-pid" per started slot
VEYRA_SLOT_FD=

# veyra_start_slots N DIR
veyra_start_slots() {
    local count=$1 dir=$2 i
    mkdir -p "$dir" || return 1
    # Tests run in folders of their own: the pool must be found from anywhere.
    dir=$(cd "$dir" && pwd) || return 1
    rm -f "$dir"/slot-*.env "$dir"/slot-*.lock
    for ((i = 1; i <= count; i++)); do
        # Each session's state lives in the shell variables veyra_cleanup reads;
        # keep them per slot and start the next one from a clean slate.
        if ! veyra_start_session; then
            veyra_cleanup
            veyra_cleanup_slots
            return 1
        fi
        VEYRA_SLOT_STATE+=("$VEYRA_OWN_PREFIX $VEYRA_XVFB_PID $VEYRA_WINESERVER_PID")
        printf 'export WINEPREFIX=%q DISPLAY=%q VEYRA_WINE_SESSION=1\n' \
            "$WINEPREFIX" "$DISPLAY" >"$dir/slot-$i.tmp"
        _veyra_forget_session
    done
    # The Wine services take a second or more to come up in a new prefix: pay
    # for that here, for every session at once, rather than in the time limit
    # of each session's first test.
    local pids=()
    for ((i = 1; i <= count; i++)); do
        (
            . "$dir/slot-$i.tmp"
            timeout 120 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
        ) &
        pids+=($!)
    done
    wait "${pids[@]}"
    # Published only once warm, so no test takes a half-started session.
    for ((i = 1; i <= count; i++)); do
        mv "$dir/slot-$i.tmp" "$dir/slot-$i.env"
    done
    export VEYRA_WINE_SLOTS=$dir
}

_veyra_forget_session() {
    VEYRA_OWN_PREFIX= VEYRA_XVFB_PID= VEYRA_WINESERVER_PID=
    unset DISPLAY VEYRA_WINE_SESSION
    export WINEPREFIX=$VEYRA_BASE_PREFIX
}

veyra_cleanup_slots() {
    local entry prefix xvfb server
    for entry in "${VEYRA_SLOT_STATE[@]}"; do
        read -r prefix xvfb server <<<"$entry"
        # veyra_cleanup works on the current session's variables.
        export WINEPREFIX=$prefix VEYRA_WINE_SESSION=1
        VEYRA_OWN_PREFIX=$prefix VEYRA_XVFB_PID=$xvfb VEYRA_WINESERVER_PID=$server
        veyra_cleanup
    done
    VEYRA_SLOT_STATE=()
    _veyra_forget_session
    unset VEYRA_WINE_SLOTS
    return 0
}

# Takes the first free session of $VEYRA_WINE_SLOTS and exports its
# environment. The lock's descriptor is in VEYRA_SLOT_FD; programs started
# from here must not inherit it (close it with {VEYRA_SLOT_FD}>&-), or a Wine
# process that outlives its test would keep the session taken.
veyra_take_slot() {
    local deadline=$((SECONDS + ${VEYRA_SLOT_WAIT:-7200})) env fd
    while ((SECONDS < deadline)); do
        for env in "$VEYRA_WINE_SLOTS"/slot-*.env; do
            [[ -f $env ]] || continue
            exec {fd}>"${env%.env}.lock" || continue
            if flock -n "$fd"; then
                . "$env"
                VEYRA_SLOT_FD=$fd
                return 0
            fi
            exec {fd}>&-
        done
        sleep 0.1
    done
    echo "wine-slots: no free Wine session in $VEYRA_WINE_SLOTS" >&2
    return 1
}
