#!/usr/bin/env bash
# run_fuzz.sh TARGET CORPUS SECONDS [OUT]
# Runs one fuzz target for SECONDS on a copy of its seed corpus, so the
# committed corpus only changes when someone copies a finding back by hand.
# OUT (default: a temporary folder, removed afterwards) keeps the grown
# corpus and any crash input. Prints libFuzzer's final figures; exits
# non-zero on a finding.
set -uo pipefail
target=$1 corpus=$2 seconds=$3 out=${4:-}

if [[ -z $out ]]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out/corpus" "$out/findings"
if [[ -d $corpus ]]; then
    cp -n "$corpus"/* "$out/corpus/" 2>/dev/null || true
fi

# The seeds first, as plain regression inputs, then the timed run. An input of
# these parsers takes microseconds; the timeout is long because on a loaded
# machine the sanitizer's own housekeeping has stalled for over ten seconds.
"$target" -runs=0 "$out/corpus" >"$out/seeds.log" 2>&1 || {
    cat "$out/seeds.log"
    exit 1
}
"$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$out/findings/" "$out/corpus" >"$out/run.log" 2>&1
rc=$?
if ((rc != 0)); then
    tail -n 60 "$out/run.log"
    ls -l "$out/findings" >&2
    exit "$rc"
fi
grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$out/run.log"
echo "corpus: $(ls "$out/corpus" | wc -l) inputs"
