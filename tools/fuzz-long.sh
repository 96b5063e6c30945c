#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one fuzz target for longer, at low priority, and prints how long it ran
# and how many inputs it executed. Extra arguments go to libFuzzer.
#   tools/fuzz-long.sh TARGET SECONDS [LIBFUZZER-OPTION...]
#   tools/fuzz-long.sh list                    (the target names)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/fuzz-common.sh

if [ $# -lt 1 ] || { [ "$1" != list ] && [ $# -lt 2 ]; }; then
    echo "usage: $0 TARGET SECONDS [LIBFUZZER-OPTION...] | $0 list" >&2
    exit 2
fi
fuzz_build >/dev/null
if [ "$1" = list ]; then
    fuzz_targets
    exit 0
fi
target=$1 seconds=$2
shift 2
if ! fuzz_targets | grep -qx "$target"; then
    echo "unknown target $target; targets: $(fuzz_targets | tr '\n' ' ')" >&2
    exit 2
fi
log="$fuzz_dir/$target.long.log"
start=$(date +%s)
status=0
fuzz_nice=10 fuzz_run "$target" -max_total_time="$seconds" "$@" >"$log" 2>&1 || status=$?
end=$(date +%s)
executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "$target: $((end - start)) s, ${executed:-?} executions, exit status $status (log: $log)"
if [ $status -ne 0 ]; then
    tail -n 60 "$log"
fi
exit $status
