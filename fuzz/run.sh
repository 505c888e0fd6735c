#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) each, seeded from the real test files,
# and prints each target's executions and findings.
set -u
build=$1
seconds=${FUZZ_SECONDS:-60}
data=$(cd "$(dirname "$0")/../../shared/testdata" 2>/dev/null && pwd)
status=0
for target in sid_import sng_import midi_import tune_file; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  case $target in
    sid_import) seeds="$data/tunes/sid" ;;
    sng_import) seeds="$data/tunes/goattracker" ;;
    midi_import) seeds="$data/tunes/midi/jazz-soft $data/tunes/midi/tonejs" ;;
    tune_file) seeds="" ;;
  esac
  log="$build/$target.log"
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$corpus" $seeds >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  found=$(ls "$build/findings/$target" | wc -l)
  echo "$target: ${execs:-0} executions, $found findings (exit $rc)"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ] || status=1
done
exit $status
