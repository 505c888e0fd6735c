#!/usr/bin/env bash
# marrow-assets music import as a process: real files of each kind, warnings one a line on
# standard error, refusals that write nothing and exit 1.
set -u
exe=$1
data=$2
. "$(dirname "$0")/door_test_lib.sh"

"$exe" --help >"$work/help" || fail "--help exits 0"
grep -q "music import <file.mid|.ftm|.txt|.mod> \[-o <song.marrowmusic.json>\]" "$work/help" || fail "--help lists music import"
"$exe" music import --help >"$work/cmdhelp" 2>&1 || fail "music import --help exits 0"
grep -q "music import" "$work/cmdhelp" || fail "music import --help shows its usage"

# A ProTracker module: the song file, and each report on a line of its own.
"$exe" music import "$data/music/mod/circuslinux/hiscore.mod" -o "$work/hiscore.marrowmusic.json" 2>"$work/mod.err" || fail "hiscore.mod imports"
grep -q '"format": "marrowstudio-music"' "$work/hiscore.marrowmusic.json" || fail "song written"
grep -q '"amigaSamples"' "$work/hiscore.marrowmusic.json" || fail "samples written"
[ "$(tail -c1 "$work/hiscore.marrowmusic.json" | od -An -c | tr -d ' ')" = '\n' ] || fail "song ends with a line feed"
grep -qx "4 pattern break(s) are honoured: the pattern ends there and the song moves to the next order, as the module asks." "$work/mod.err" ||
  fail "pattern-break report on a line"
grep -qx "No speed or tempo command was found, so the default 6 / 125 BPM was used." "$work/mod.err" || fail "default tempo report on a line"
[ "$(grep -c '' "$work/mod.err")" -ge 4 ] || fail "one report a line"

# MIDI, FamiTracker module and text to standard output.
"$exe" music import "$data/tunes/midi/tonejs/beat.mid" 2>/dev/null | grep -q '"author": "Imported from MIDI"' || fail "MIDI import"
"$exe" music import "$data/music/famitracker/nes-starter-kit/victoryloop.ftm" 2>/dev/null >"$work/v.json" || fail "ftm import"
grep -q '"name": "VictoryLoop"' "$work/v.json" && grep -q '"bpm": 180' "$work/v.json" || fail "ftm song"
"$exe" music import "$data/music/famitracker/famitone2-tools-emscripten/dummy_dpcm.txt" 2>"$work/txt.err" >/dev/null || fail "txt import"
grep -qx "Only the first FamiTracker track was imported." "$work/txt.err" || fail "text warning"

# Refusals: the message, status 1, nothing written.
check_refusal() {
  local file=$1 message=$2
  rm -f "$work/out.json"
  "$exe" music import "$file" -o "$work/out.json" 2>"$work/err"
  [ $? -eq 1 ] || fail "$file exits 1"
  grep -qxF "$message" "$work/err" || fail "$file message: $(cat "$work/err")"
  [ -e "$work/out.json" ] && fail "$file refusal wrote a file"
}
check_refusal "$data/tunes/midi/jazz-soft/test-not-a-midi-file.mid" "Could not convert MIDI: This is not a Standard MIDI file."
check_refusal "$data/music/mod/tecnoballz/area1-game2.mod" \
  "Could not convert ProTracker module: This is a FastTracker 2 module (.xm), not a ProTracker module, although its name ends in .mod."
check_refusal "$data/music/famitracker/jeznes/sfx.ftm" \
  "Could not convert FamiTracker module: This FamiTracker module was saved by FamiTracker 0.5.0 beta or later, whose format this importer does not read. Re-save the module in FamiTracker 0.4.6, or use File → Export Text."
check_refusal "$data/music/famitracker/famitracker_parser/invalid-file.txt" \
  "Could not convert FamiTracker text: This does not contain a readable FamiTracker text export. Use FamiTracker's Export Text command."
check_refusal "$data/tunes/goattracker/consultant.sng" \
  "This is not a file the Music Workshop imports. Open a MIDI file (.mid), a FamiTracker text export (.txt) or module (.ftm), or a ProTracker module (.mod)."
"$exe" music import 2>"$work/err"
[ $? -eq 1 ] && grep -q "music import takes one file" "$work/err" || fail "no file given"

finish "music door: all passed"
