#!/usr/bin/env bash
# marrow-assets as a process: imports of real tunes, refusals, render and export.
set -u
exe=$1
data=$2
. "$(dirname "$0")/door_test_lib.sh"

"$exe" --help >"$work/help" || fail "--help exits 0"
for c in "include" "sid import" "sid render" "sid export"; do grep -q "$c" "$work/help" || fail "--help lists $c"; done

# A PSID import writes a project and its warnings one a line.
"$exe" sid import "$data/tunes/sid/Airwolf.sid" -o "$work/air.c64music.json" 2>"$work/air.err" || fail "Airwolf imports"
grep -q '"format": "marrowstudio-sid-music"' "$work/air.c64music.json" || fail "Airwolf project written"
grep -q "loops every\|comes round" "$work/air.err" || fail "Airwolf loop warning on standard error"
[ "$(tail -c1 "$work/air.c64music.json" | od -An -c | tr -d ' ')" = '\n' ] || fail "project ends with a line feed"

# Refusals print the message and exit 1.
"$exe" sid import "$data/tunes/sid/Hotrod.sid" -o "$work/x.json" 2>"$work/rsid.err"
[ $? -eq 1 ] || fail "RSID exits 1"
grep -q "^This is an RSID file, and Marrow Studio cannot import those." "$work/rsid.err" || fail "RSID message"
[ -e "$work/x.json" ] && fail "a refusal writes nothing"
"$exe" sid import "$data/tunes/midi/jazz-soft/test-not-a-midi-file.mid" 2>"$work/mid.err" >/dev/null
[ $? -eq 1 ] && grep -qx "This is not a Standard MIDI file." "$work/mid.err" || fail "non-MIDI refusal"

# GoatTracker and MIDI to standard output.
"$exe" sid import "$data/tunes/goattracker/consultant.sng" 2>/dev/null | grep -q '"name": "The Consultant"' || fail "sng import"
"$exe" sid import "$data/tunes/midi/tonejs/beat.mid" 2>/dev/null | grep -q '"bpm": 100' || fail "MIDI import"

# Render two seconds of one pattern: 44 header bytes + 88200 stereo 16-bit frames.
"$exe" sid render "$work/air.c64music.json" -o "$work/air.wav" --pattern 0 --seconds 2 || fail "render"
size=$(stat -c %s "$work/air.wav")
[ "$size" -eq $((44 + 88200 * 4)) ] || fail "WAV size $size"
"$exe" sid render "$work/air.c64music.json" -o "$work/x.wav" --pattern 99 2>/dev/null && fail "a missing pattern is refused"

# Export through the overwrite guard.
"$exe" sid export "$work/air.c64music.json" --player tracker -o "$work/air.mbi" || fail "tracker export"
head -1 "$work/air.mbi" | grep -q "^' @marrow-asset kind=music name=Airwolf target=c64$" || fail "marker line"
grep -q "' @INCLUDE \"air.mbi\"" "$work/air.mbi" || fail "include name"
"$exe" sid export "$work/air.c64music.json" --player tracker -o "$work/air.mbi" || fail "a generated include is replaced"
"$exe" sid export "$work/air.c64music.json" --player exact -o "$work/air-exact.mbi" || fail "exact export"
grep -q "^CONST SIDEX_DATA(" "$work/air-exact.mbi" || fail "exact data"
"$exe" sid export "$work/air.c64music.json" --player exact -o "$work/air-exact.mbi" 2>"$work/guard.err"
[ $? -eq 1 ] && grep -q "is not generated output - it looks like hand-written source" "$work/guard.err" || fail "an exact export has no marker, so the guard refuses it"
printf 'PROC MAIN\nENDPROC\n' >"$work/main.mbi"
"$exe" sid export "$work/air.c64music.json" --player tracker -o "$work/main.mbi" 2>/dev/null
[ $? -eq 1 ] && grep -q "^PROC MAIN" "$work/main.mbi" || fail "hand-written source is left alone"

# include: a saved sprite project becomes the workshop's include, through the same guard.
{ printf '$81, $00, $01'; for i in $(seq 4 63); do printf ', $00'; done; } >"$work/ship.c64sprite.json"
"$exe" include "$work/ship.c64sprite.json" >"$work/stdout.mbi" || fail "include to standard output"
head -1 "$work/stdout.mbi" | grep -qx "' @marrow-asset kind=sprites name=ship target=c64" || fail "sprite marker"
grep -qx "CONST C64_SPRITE_SHIP_DATA(125) AS U8 =" "$work/stdout.mbi" || fail "two frames of data"
grep -q '^    \$81, \$00, \$01, \$00' "$work/stdout.mbi" || fail "frame bytes in the hardware's order"
"$exe" include "$work/ship.c64sprite.json" -o "$work/ship-sprites.mbi" || fail "include -o"
cmp -s "$work/stdout.mbi" "$work/ship-sprites.mbi" || fail "-o writes what standard output shows"
"$exe" include "$work/ship.c64sprite.json" -o "$work/ship-sprites.mbi" || fail "a generated sprite include is replaced"
printf "' @marrow-asset kind=sprites name=x target=nes\n" >"$work/nes-sprites.mbi"
"$exe" include "$work/ship.c64sprite.json" -o "$work/nes-sprites.mbi" 2>"$work/nes.err"
[ $? -eq 1 ] || fail "another machine's include exits 1"
grep -qx "$work/nes-sprites.mbi is a generated sprite set include for a different machine, and this export is for c64. Choose a different name." "$work/nes.err" || fail "target-mismatch wording"
grep -q "target=nes" "$work/nes-sprites.mbi" || fail "another machine's include is untouched"
"$exe" include "$work/ship.c64sprite.json" -o "$work/air.mbi" 2>"$work/kind.err"
[ $? -eq 1 ] && grep -q "holds other generated output" "$work/kind.err" || fail "another kind's include is refused"
"$exe" include "$work/ship.c64sprite.json" -o "$work/main.mbi" 2>"$work/hand.err"
[ $? -eq 1 ] && grep -q "is not generated output - it looks like hand-written source" "$work/hand.err" && grep -q "^PROC MAIN" "$work/main.mbi" || fail "hand-written source is refused and untouched"
printf '{"frames": [[[0, 0]]]}' >"$work/bad.c64sprite.json"
"$exe" include "$work/bad.c64sprite.json" -o "$work/bad-sprites.mbi" 2>"$work/bad.err"
[ $? -eq 1 ] && grep -qx "Could not load sprite: Invalid C64 sprite project file." "$work/bad.err" || fail "a bad project is refused"
[ -e "$work/bad-sprites.mbi" ] && fail "a bad project writes nothing"
"$exe" include "$work/air.c64music.json" 2>/dev/null >/dev/null && fail "an asset without an include kind is refused"

finish "all marrow-assets checks passed"
