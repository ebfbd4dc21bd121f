#!/usr/bin/env bash
# Runs every libFuzzer target built in build/fuzz/fuzz/ (executables named *_fuzz) for a bounded
# time, each on a fresh copy of its seed corpus fuzz/corpus/<name without _fuzz>/, and fails when
# any target finds a crash, a leak, a timeout or undefined behaviour.
#
# FUZZ_BUDGET    seconds for all targets together (default 180), split evenly between them
# FUZZ_SECONDS   seconds for each target, overriding the budget (to fuzz longer)
# FUZZ_MAX_SECONDS  cap on each target's share of the budget (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/fuzz

shopt -s nullglob
targets=()
for f in "$build"/fuzz/*_fuzz; do
    [[ -f $f && -x $f ]] && targets+=("$f")
done
if ((${#targets[@]} == 0)); then
    echo "fuzz: no fuzz targets built in build/fuzz/fuzz/"
    exit 0
fi

if [[ -n ${FUZZ_SECONDS:-} ]]; then
    seconds=$FUZZ_SECONDS
else
    seconds=$((${FUZZ_BUDGET:-180} / ${#targets[@]}))
    ((seconds > ${FUZZ_MAX_SECONDS:-20})) && seconds=${FUZZ_MAX_SECONDS:-20}
    ((seconds < 1)) && seconds=1
fi

# UBSan in the fuzz build only reports by default; a report must count as a finding.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for f in "${targets[@]}"; do
    name=$(basename "$f")
    seed=$root/fuzz/corpus/${name%_fuzz}
    work=$build/corpus-work/$name
    artifacts=$build/fuzz-artifacts/$name
    log=$build/fuzz-logs/$name.log
    rm -rf "$work"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    [[ -d $seed ]] && cp -R "$seed"/. "$work"/
    echo "fuzz: $name for ${seconds} s on $(find "$work" -type f | wc -l) seed inputs"
    # Run from the build folder so nothing a target writes lands in the source tree.
    if (cd "$build" && "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$artifacts/" "$work") >"$log" 2>&1; then
        echo "fuzz: $name ok: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1)s"
    else
        tail -n 60 "$log"
        echo "fuzz: $name FAILED (full log $log; reproducer in $artifacts/)"
        failed+=("$name")
    fi
done

if ((${#failed[@]} > 0)); then
    echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
