#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang, build/fuzz) and runs every target
# briefly: its seeds, kept regression inputs and the shared corpus, then a
# bounded fuzzing run. Fails when any target finds something; the input is
# then in build/fuzz/artifacts/TARGET/.
#   tools/fuzz-short.sh [SECONDS-PER-TARGET]     (default 45)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/fuzz-common.sh

seconds=${1:-45}
fuzz_build
# The targets run side by side, one per core; each one's lines are printed
# when it ends.
jobs=${KORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
failed=()
declare -A running=()
finish_one() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    local target=${running[$pid]}
    unset "running[$pid]"
    local log="$fuzz_dir/$target.short.log"
    echo "=== fuzz $target ($seconds s) ==="
    if [ "$status" -eq 0 ]; then
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
    else
        tail -n 60 "$log"
        failed+=("$target")
    fi
}
for target in $(fuzz_targets); do
    [ ${#running[@]} -ge "$jobs" ] && finish_one
    fuzz_run "$target" -max_total_time="$seconds" >"$fuzz_dir/$target.short.log" 2>&1 &
    running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
    finish_one
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found something in: ${failed[*]} (inputs in $fuzz_dir/artifacts/)"
    exit 1
fi
echo "Fuzzing: no findings."
