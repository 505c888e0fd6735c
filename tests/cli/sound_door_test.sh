#!/usr/bin/env bash
# marrow-assets as a process for the Sound Editor: the SFX player include of each sound file
# kind, the WAV preview, and the refusals that write nothing.
set -u
exe=$1
. "$(dirname "$0")/door_test_lib.sh"

"$exe" --help >"$work/help" || fail "--help exits 0"
grep -q "sound render" "$work/help" || fail "--help lists sound render"
"$exe" sound render --help >"$work/render-help" || fail "sound render --help exits 0"
grep -q "<sound file> -o <file.wav>" "$work/render-help" || fail "sound render --help shows the usage"

sound() {  # family-specific sound file: name, apiTarget, steps
  printf '{"format":"marrowstudio-sound","version":1,"name":"%s","apiTarget":"%s","steps":%s}\n' "$1" "$2" "$3"
}
steps='[{"durationMs":180,"channel":"noise","startHz":37,"endHz":55,"volume":1,"noiseMode":"periodic"},{"durationMs":120,"channel":"pulse2","startHz":440,"endHz":880,"volume":0.5,"duty":0.25}]'
sound "Big Boom" nes "$steps" >"$work/boom.nessound.json"
sound "Zap" atari7800 "$steps" >"$work/zap.nessound.json"
sound "1up" c64 "$steps" >"$work/oneup.c64sound.json"
sound "Slide" nes "$steps" >"$work/slide.amigasound.json"  # the suffix names the family

# One include per sound file kind, each with its own chip's player and marker.
check_include() {  # file, marker, a line the player holds
  "$exe" include "$work/$1" >"$work/out.mbi" || { fail "include $1"; return; }
  head -1 "$work/out.mbi" | grep -qxF "$2" || fail "$1 marker: $(head -1 "$work/out.mbi")"
  grep -qxF "$3" "$work/out.mbi" || fail "$1 holds: $3"
  [ "$(tail -c1 "$work/out.mbi" | od -An -c | tr -d ' ')" = '\n' ] || fail "$1 ends with a line feed"
}
check_include boom.nessound.json "' @marrow-asset kind=sfx name=\"Big Boom\" target=nes" "        APU.SOUND 3, 5, 1, 15"
check_include zap.nessound.json "' @marrow-asset kind=sfx name=Zap target=atari7800" "        PLAY_NOTE_SHAPE 1, 69, 4, 8"
check_include oneup.c64sound.json "' @marrow-asset kind=sfx name=1up target=c64" "PROC SFX_PLAY_SOUND_1UP"
check_include slide.amigasound.json "' @marrow-asset kind=sfx name=Slide target=amiga" "CONST SFX_PLAYER_AUDPER_BASE = \$DFF0A6"
grep -q "^DIM SFX_PLAYER_FREQ_1_1\[5\] AS U16 = " "$work/out.mbi" || fail "the Amiga's period table for a 120 ms step"

# -o writes through the guard: a generated sfx include is replaced, anything else is refused.
"$exe" include "$work/boom.nessound.json" -o "$work/sfx.mbi" || fail "include -o"
"$exe" include "$work/zap.nessound.json" -o "$work/sfx.mbi" || fail "an sfx include of another machine is replaced (kind alone)"
grep -q "target=atari7800" "$work/sfx.mbi" || fail "the replacement was written"
printf 'PROC MAIN\nENDPROC\n' >"$work/main.mbi"
"$exe" include "$work/boom.nessound.json" -o "$work/main.mbi" 2>"$work/guard.err"
[ $? -eq 1 ] || fail "hand-written source: status 1"
grep -qxF "$work/main.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name." "$work/guard.err" || fail "guard message: $(cat "$work/guard.err")"
grep -q "^PROC MAIN" "$work/main.mbi" || fail "hand-written source is left alone"
printf "' @marrow-asset kind=music name=x target=c64\n" >"$work/music.mbi"
"$exe" include "$work/boom.nessound.json" -o "$work/music.mbi" 2>"$work/kind.err"
[ $? -eq 1 ] && grep -q "holds other generated output" "$work/kind.err" || fail "a music include is not replaced by sound effects"

# Bad sound files: the reader's message, status 1, nothing written.
for bad in 'not json' '{"format":"marrowstudio-sound","version":2}' '{"format":"marrowstudio-sound","version":1,"steps":[{"channel":7}]}'; do
  printf '%s' "$bad" >"$work/bad.nessound.json"
  rm -f "$work/bad.mbi" "$work/bad.wav"
  "$exe" include "$work/bad.nessound.json" -o "$work/bad.mbi" 2>"$work/bad.err"
  [ $? -eq 1 ] && grep -qx "Could not load sound: Invalid sound project file." "$work/bad.err" || fail "include refuses $bad"
  [ -e "$work/bad.mbi" ] && fail "a refused include writes nothing"
  "$exe" sound render "$work/bad.nessound.json" -o "$work/bad.wav" 2>/dev/null
  [ $? -eq 1 ] || fail "render refuses $bad"
  [ -e "$work/bad.wav" ] && fail "a refused render writes nothing"
done

# render: 0.3 s of steps and the 1.2 s tail, 16-bit stereo at 44100 Hz.
for f in boom.nessound.json oneup.c64sound.json slide.amigasound.json; do
  "$exe" sound render "$work/$f" -o "$work/$f.wav" || { fail "render $f"; continue; }
  size=$(stat -c %s "$work/$f.wav")
  [ "$size" -eq $((44 + 66150 * 4)) ] || fail "$f WAV size $size"
  [ "$(head -c4 "$work/$f.wav")" = RIFF ] || fail "$f is a RIFF file"
done
cmp -s "$work/boom.nessound.json.wav" "$work/oneup.c64sound.json.wav" && fail "each chip renders its own sound"
"$exe" sound render "$work/boom.nessound.json" 2>/dev/null && fail "render without -o is refused"

finish "all sound door checks passed"
