#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) each, seeded from the real test files,
# and prints each target's executions and findings. FUZZ_JOBS (default 1) runs that many
# processes of each target side by side on one shared corpus; the executions are their sum.
set -u
build=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
data=$(cd "$(dirname "$0")/../../shared/testdata" 2>/dev/null && pwd)
status=0
for target in sid_import sng_import midi_import tune_file music_players; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  case $target in
    sid_import) seeds="$data/tunes/sid" ;;
    sng_import) seeds="$data/tunes/goattracker" ;;
    midi_import) seeds="$data/tunes/midi/jazz-soft $data/tunes/midi/tonejs" ;;
    tune_file) seeds="" ;;
    music_players) seeds="" ;;
  esac
  log="$build/$target.log"
  logs="$build/logs/$target"
  rm -rf "$logs" && mkdir -p "$logs"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  (cd "$logs" && "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    "${parallel[@]}" -artifact_prefix="$build/findings/$target/" "$build/corpus/$target" $seeds >"$log" 2>&1)
  rc=$?
  # One process writes its report to the main log; side-by-side jobs each write fuzz-<n>.log.
  execs=$(cat "$log" "$logs"/fuzz-*.log 2>/dev/null | grep -o 'stat::number_of_executed_units: *[0-9]*' | awk '{n += $NF} END {print n + 0}')
  found=$(ls "$build/findings/$target" | wc -l)
  echo "$target: ${execs:-0} executions, $found findings (exit $rc)"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ] || status=1
done
exit $status
