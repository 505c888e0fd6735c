#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) each, seeded from the real test files,
# and prints each target's executions and findings (FUZZ_TARGETS picks some of them). FUZZ_JOBS (default 1) runs that many
# processes of each target side by side on one shared corpus; the executions are their sum.
# FUZZ_TARGETS (default: all) names the targets to run, separated by spaces. FUZZ_RUNS, when set,
# ends each process after that many executions instead (FUZZ_SECONDS still bounds it).
set -u
build=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$(dirname "$0")/../../shared/testdata" 2>/dev/null && pwd)
status=0
# Every target the build made, unless FUZZ_TARGETS names some.
for target in ${FUZZ_TARGETS:-$(cd "$build" && ls -1 fuzz_* 2>/dev/null | sed 's/^fuzz_//')}; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings/$target"
  case $target in
    sid_import) seeds="$data/tunes/sid" ;;
    sng_import) seeds="$data/tunes/goattracker" ;;
    midi_import) seeds="$data/tunes/midi/jazz-soft $data/tunes/midi/tonejs" ;;
    tune_file) seeds="" ;;
    music_players) seeds="" ;;
    music_midi_import) seeds="$data/tunes/midi/jazz-soft $data/tunes/midi/tonejs" ;;
    protracker_import) seeds="$data/music/mod/circuslinux $data/music/mod/tecnoballz $data/music/mod/libxmp" ;;
    famitracker_text_import | famitracker_module_import)
      seeds="$data/music/famitracker/famitone2-tools-emscripten $data/music/famitracker/ggsound $data/music/famitracker/nes-starter-kit $data/music/famitracker/jeznes $data/music/famitracker/famitracker_parser" ;;
    wav_sample_import | svx_sample_import) seeds="$data/music/samples" ;;
    music_song) seeds="" ;;
    # The others start from their small seeds in fuzz/seeds/<target>, where there are some.
    *) seeds="$(cd "$(dirname "$0")" && pwd)/seeds/$target"; [ -d "$seeds" ] || seeds="" ;;
  esac
  log="$build/$target.log"
  logs="$build/logs/$target"
  rm -rf "$logs" && mkdir -p "$logs"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  [ -n "${FUZZ_RUNS:-}" ] && parallel+=(-runs="$FUZZ_RUNS")
  (cd "$logs" && "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    "${parallel[@]}" -artifact_prefix="$build/findings/$target/" "$build/corpus/$target" $seeds >"$log" 2>&1)
  rc=$?
  # One process writes its report to the main log; side-by-side jobs each write fuzz-<n>.log,
  # which the main log repeats as each job ends, so only the job logs are counted then.
  reports=("$log")
  [ "$jobs" -gt 1 ] && reports=("$logs"/fuzz-*.log)
  execs=$(cat "${reports[@]}" 2>/dev/null | grep -o 'stat::number_of_executed_units: *[0-9]*' | awk '{n += $NF} END {print n + 0}')
  found=$(ls "$build/findings/$target" | wc -l)
  echo "$target: ${execs:-0} executions, $found findings (exit $rc)"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ] || status=1
done
exit $status
