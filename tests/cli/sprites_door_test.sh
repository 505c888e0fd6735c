#!/usr/bin/env bash
# marrow-assets include for the NES, Atari 8-bit, Atari 7800 and Apple II sprite files, as a process.
set -u
exe=$1
. "$(dirname "$0")/door_test_lib.sh"

row8() { printf '[%s,%s,%s,%s,%s,%s,%s,%s]' "$@"; }
blank8="$(row8 0 0 0 0 0 0 0 0)"
frame8() { # first row given as eight values, the rest blank
  printf '[%s' "$(row8 "$@")"; for _ in 1 2 3 4 5 6 7; do printf ',%s' "$blank8"; done; printf ']'
}

cat >"$work/ship.nessprite.json" <<JSON
{"format":"marrowstudio-nes-sprite","version":1,"frames":[$(frame8 1 2 3 0 0 0 0 1)],"palette":2,"tileIndex":16}
JSON
cat >"$work/hero.atari8sprite.json" <<JSON
{"format":"marrowstudio-atari8-sprite","version":1,"spriteId":1,"colour":148,"size":"quad","fifthPlayer":false,
 "frames":[[$(row8 1 0 0 0 0 0 0 1)$(for _ in $(seq 15); do printf ',%s' "$blank8"; done)]]}
JSON
cat >"$work/ufo.atari7800sprite.json" <<JSON
{"format":"marrowstudio-atari7800-sprite","version":2,"output":"api","frames":[$(frame8 1 1 0 0 0 0 0 1)],"palette":1}
JSON
cat >"$work/dot.apple2lores.json" <<JSON
{"format":"marrowstudio-apple2-lores","version":1,"mode":"BITMAP_LORES","width":2,"height":1,"frames":[[[15,9]]],
 "assetType":"tile","anchorX":0,"anchorY":0,"advanceX":2}
JSON

# Each include: its marker, its first data bytes in the hardware's layout, one final line feed.
check() { # file marker data-line
  local out="$work/$(basename "$1").out"
  "$exe" include "$work/$1" >"$out" 2>"$work/err" || { fail "$1 exports: $(cat "$work/err")"; return; }
  head -1 "$out" | grep -qxF "$2" || fail "$1 marker: $(head -1 "$out")"
  grep -qxF -- "$3" "$out" || fail "$1 data line $3"
  [ "$(tail -c1 "$out" | od -An -c | tr -d ' ')" = '\n' ] && [ "$(tail -c2 "$out" | head -c1 | od -An -c | tr -d ' ')" != '\n' ] ||
    fail "$1 ends in one line feed"
}
check ship.nessprite.json "' @marrow-asset kind=sprites name=ship target=nes" \
  "    \$A1, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$60, \$00, \$00, \$00, \$00, \$00, \$00, \$00"
check hero.atari8sprite.json "' @marrow-asset kind=sprites name=hero target=atari8" \
  "    \$81, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00, \$00"
check ufo.atari7800sprite.json "' @marrow-asset kind=sprites name=ufo target=atari7800" \
  "    \$C1, \$00, \$00, \$00, \$00, \$00, \$00, \$00"
check dot.apple2lores.json "' MarrowStudio Apple II lo-res tile export" 'DIM LORES_FRAME_A[1] AS U8 = $F, $9'
"$exe" include "$work/ufo.atari7800sprite.json" | grep -qx "PROC ATARI7800_SPRITES_SET_PALETTES" ||
  fail "the 7800 loader is named after the default include name"

# -o writes through the guard; a generated include of the same kind and machine is replaced.
"$exe" include "$work/ufo.atari7800sprite.json" -o "$work/level-sprites.mbi" || fail "7800 -o"
grep -qx "PROC LEVEL_SPRITES_SET_PALETTES" "$work/level-sprites.mbi" || fail "the loader is named after -o"
"$exe" include "$work/ufo.atari7800sprite.json" -o "$work/level-sprites.mbi" || fail "its own include is replaced"
# Another machine's sprite include, or hand-written source, is refused and left as it was.
cp "$work/level-sprites.mbi" "$work/before"
"$exe" include "$work/ship.nessprite.json" -o "$work/level-sprites.mbi" 2>"$work/err"
[ $? -eq 1 ] || fail "another machine's include: status 1"
grep -qxF "$work/level-sprites.mbi is a generated sprite set include for a different machine, and this export is for nes. Choose a different name." "$work/err" ||
  fail "target-mismatch wording: $(cat "$work/err")"
cmp -s "$work/before" "$work/level-sprites.mbi" || fail "the refused include is unchanged"
printf 'PROC MAIN\nENDPROC\n' >"$work/main.mbi"
"$exe" include "$work/hero.atari8sprite.json" -o "$work/main.mbi" 2>"$work/err"
[ $? -eq 1 ] && grep -q "is not generated output - it looks like hand-written source" "$work/err" &&
  grep -qx "PROC MAIN" "$work/main.mbi" || fail "hand-written source is left alone"

# Files that break a reading rule: the reader's sentence, status 1, nothing written.
refuse() { # file content message
  printf '%s' "$2" >"$work/$1"
  "$exe" include "$work/$1" -o "$work/bad.mbi" 2>"$work/err"
  [ $? -eq 1 ] || fail "$1 refused with status 1"
  grep -qxF "Could not load sprite: $3" "$work/err" || fail "$1 message: $(cat "$work/err")"
  [ -e "$work/bad.mbi" ] && fail "$1: a refusal writes nothing"
  rm -f "$work/bad.mbi"
}
refuse a.nessprite.json 'not json' "Invalid NES sprite project file."
refuse b.nessprite.json "{\"format\":\"marrowstudio-nes-sprite\",\"version\":1,\"frames\":[$(frame8 0 0 0 0 0 0 0 0)],\"palette\":0,\"tileIndex\":0,\"palettes\":[[1,2,3],[4,5,6],[7,8,9],[10,11,64]]}" \
  "NES sprite palettes must be four sets of three PPU colour indices from 0 to 63."
refuse c.atari8sprite.json '{' "Invalid Atari sprite project file."
refuse d.atari8sprite.json '{"format":"marrowstudio-atari8-sprite","version":1,"spriteId":9}' \
  "Atari sprite projects must be 8 × 16 (or 1 × 16 for a missile) one-bit frames with a PMG object id 0-7 and a GTIA colour byte."
refuse e.atari7800sprite.json "{\"format\":\"marrowstudio-atari7800-sprite\",\"version\":2,\"cellCols\":2,\"frames\":[]}" \
  "Atari 7800 sprites with output \"api\" must be 8 x 8 at depth 1; this one is 16 x 8 at depth 1. Use output \"kernel\" for a cell grid at depth 2."
refuse f.apple2graphics.json '[' "Invalid Apple II lo-res project file."
refuse g.apple2graphics.json '{"format":"marrowstudio-apple2-graphics","version":1,"mode":"HGR","width":300}' \
  "Invalid Apple II graphics project file."

"$exe" include "$work/x.png" 2>"$work/err"
grep -q "Atari 7800 sprite projects (.atari7800sprite.json)" "$work/err" || fail "the not-an-asset message names the new kinds"

finish "sprites door: all checks passed"
