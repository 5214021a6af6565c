#!/usr/bin/env bash
# Runs every fuzz target of a build folder for the given seconds, each with a corpus folder of
# its own that grows from run to run, and prints the executions each managed. Exits 1 when a
# target found a crash (its input is left beside the corpus as crash-*).
set -uo pipefail
dir=${1:?build folder}
seconds=${2:-60}
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  log="$dir/$name.log"
  if (cd "$dir" && "./$name" -max_total_time="$seconds" -print_final_stats=1 "corpus/$name") >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    printf '%-22s ok   %s executions in %s s\n' "$name" "${runs:-?}" "$seconds"
  else
    printf '%-22s FAILED (see %s)\n' "$name" "$log"
    status=1
  fi
done
exit $status
