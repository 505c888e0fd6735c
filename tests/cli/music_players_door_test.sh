#!/usr/bin/env bash
# marrow-assets as a process: a song's player includes, its sample bank and its preview WAV.
set -u
exe=$1
. "$(dirname "$0")/door_test_lib.sh"

"$exe" --help >"$work/help" || fail "--help exits 0"
grep -q "music render" "$work/help" || fail "--help lists music render"
"$exe" music render --help | grep -q "marrowmusic.json> -o <file.wav>" || fail "music render --help shows its usage"

# A two-row song: Lead and Harmony both on row 0 (one TIA voice), a noise hit on the Rhythm lane.
cat >"$work/tiny.marrowmusic.json" <<'JSON'
{
  "format": "marrowstudio-music",
  "version": 1,
  "name": "Tiny Song",
  "patterns": [
    {"id": 0, "rows": [
      [{"note": "C-4", "instrument": 2}, {"note": null}, {"note": "E-4", "instrument": 3}, {"note": "C-5", "instrument": 4}],
      [{"note": "OFF"}, {"note": "G-2", "instrument": 1}, {"note": null}, {"note": null}]
    ]}
  ]
}
JSON

# Portable by default, the marker naming the project's target.
"$exe" include "$work/tiny.marrowmusic.json" >"$work/portable.mbi" || fail "portable include"
head -1 "$work/portable.mbi" | grep -qx "' @marrow-asset kind=music name=\"Tiny Song\" target=c64" || fail "portable marker"
grep -qx "CONST MUSIC_EVENT_COUNT AS U16 = 4" "$work/portable.mbi" || fail "portable events"
"$exe" include "$work/tiny.marrowmusic.json" --target nes | head -1 | grep -q "target=nes$" || fail "--target names the marker"
"$exe" include "$work/tiny.marrowmusic.json" --target coco | grep -q "^' Chosen for a CoCo on purpose" || fail "CoCo portable note"

# The machine players for the Atari 7800 and the Amiga.
"$exe" include "$work/tiny.marrowmusic.json" --target atari7800 -o "$work/tiny-player.mbi" || fail "7800 include"
grep -qx "' 1 note(s) were dropped where a row asked one voice for two." "$work/tiny-player.mbi" || fail "7800 drop note"
"$exe" include "$work/tiny.marrowmusic.json" --target amiga >"$work/amiga.mbi" || fail "Amiga include"
grep -q "^' Four-voice Paula player:" "$work/amiga.mbi" || fail "square-wave player without samples"

# The overwrite guard: a 7800 include is not replaced by an Amiga export, nor hand-written source.
"$exe" include "$work/tiny.marrowmusic.json" --target amiga -o "$work/tiny-player.mbi" 2>"$work/guard.err"
[ $? -eq 1 ] || fail "a machine mismatch exits 1"
grep -q "is a generated music include for a different machine, and this export is for amiga. Choose a different name." \
  "$work/guard.err" || fail "machine mismatch message"
grep -q "for the Atari 7800" "$work/tiny-player.mbi" || fail "the refused file is kept"
printf 'PROC MAIN\nENDPROC\n' >"$work/main.mbi"
"$exe" include "$work/tiny.marrowmusic.json" -o "$work/main.mbi" 2>"$work/hand.err" && fail "hand-written source is refused"
grep -q "looks like hand-written source" "$work/hand.err" || fail "hand-written message"
[ "$(cat "$work/main.mbi")" = "$(printf 'PROC MAIN\nENDPROC')" ] || fail "hand-written source kept"

# A song with samples gets the DMA player and its bank beside the include.
python3 - "$work/tiny.marrowmusic.json" "$work/kit.marrowmusic.json" <<'PY'
import base64, json, sys
song = json.load(open(sys.argv[1]))
song["name"] = "Kit"
song["amigaSamples"] = [{"id": 1, "name": "kick", "data": base64.b64encode(bytes([1, 2, 3])).decode(), "lengthBytes": 3}]
song["instruments"] = [{"id": 1, "sample": 1}, {"id": 2, "sample": 1}, {"id": 3}, {"id": 4}]
json.dump(song, open(sys.argv[2], "w"), indent=2)
PY
mkdir -p "$work/src"
"$exe" include "$work/kit.marrowmusic.json" --target amiga -o "$work/src/kit-player.mbi" || fail "DMA include"
grep -qx '@INCLUDE_FILE MUSIC_SAMPLE_BANK_0 "kit-samples.bin" OFFSET 0 COUNT 4' "$work/src/kit-player.mbi" || fail "bank line"
[ "$(od -An -tx1 "$work/src/kit-samples.bin" | tr -d ' \n')" = "01020300" ] || fail "bank padded to an even length"
"$exe" include "$work/kit.marrowmusic.json" --target amiga >/dev/null 2>"$work/bank.err" && fail "a bank without -o is refused"
grep -q "kit-samples.bin" "$work/bank.err" || fail "the refusal names the bank"

# The preview: two rows of 0.12 s at 44100 Hz, 16-bit stereo, and the last notes' release after.
"$exe" music render "$work/tiny.marrowmusic.json" -o "$work/tiny.wav" --target atari7800 2>"$work/render.err" || fail "render"
size=$(stat -c %s "$work/tiny.wav")
[ "$size" -ge $((44 + 10584 * 4)) ] && [ "$size" -le $((44 + 32000 * 4)) ] || fail "WAV size $size"
grep -q "^4 lanes are enabled, and the Atari 7800 plays 2 voices at once" "$work/render.err" || fail "voice warning"
"$exe" music render "$work/tiny.marrowmusic.json" -o "$work/quiet.wav" --target amiga 2>"$work/quiet.err" || fail "render for Amiga"
[ -s "$work/quiet.err" ] && fail "four lanes fit the Amiga"

# A file that is not a song: the reader's message, status 1, nothing written.
echo '{"format": "something-else", "version": 1, "name": "x"}' >"$work/bad.marrowmusic.json"
"$exe" include "$work/bad.marrowmusic.json" -o "$work/bad.mbi" 2>"$work/bad.err"
[ $? -eq 1 ] || fail "a bad song exits 1"
grep -qx "Invalid Music Workshop project file." "$work/bad.err" || fail "bad song message"
[ -e "$work/bad.mbi" ] && fail "nothing written for a bad song"
"$exe" music render "$work/bad.marrowmusic.json" -o "$work/bad.wav" 2>/dev/null && fail "render refuses a bad song"
[ -e "$work/bad.wav" ] && fail "no WAV for a bad song"

finish "all passed"
