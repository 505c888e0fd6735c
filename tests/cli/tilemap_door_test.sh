#!/usr/bin/env bash
# marrow-assets include for the three tile maps, as a process: the includes, the NES repair
# on export, the loading refusals and the overwrite guard (including the NES include, which is
# known by its first line).
set -u
exe=$1
. "$(dirname "$0")/door_test_lib.sh"

cat >"$work/cave.c64tilemap.json" <<'JSON'
{"format":"marrowstudio-c64-tilemap","version":1,"target":"c64","name":"Cave","source":{"kind":"charset","path":"charsets/rock.c64charset.json"},
 "profile":{"mode":"character","tileWidth":8,"tileHeight":8},
 "metatiles":[{"id":"empty","name":"Empty","width":1,"height":1,"cells":[0],"collision":"empty","role":"decoration"},
              {"id":"rock","name":"Rock","width":2,"height":1,"cells":[5,6],"collision":"solid","role":"wall"}],
 "layers":[{"name":"main","width":2,"height":2,"cells":["rock",null,null,"empty"]}]}
JSON
"$exe" include "$work/cave.c64tilemap.json" >"$work/cave.out" || fail "C64 include to standard output"
head -1 "$work/cave.out" | grep -qx "' @marrow-asset kind=tilemap name=Cave target=c64" || fail "C64 marker"
grep -qx "CONST TILEMAP_CAVE_MAP(3) AS U8 = 1, 0, 0, 0" "$work/cave.out" || fail "C64 map values"
grep -qx "CONST TILEMAP_CAVE_METATILE_CELLS(2) AS U8 = 0, 5, 6" "$work/cave.out" || fail "C64 metatile cells"
grep -qx "' Atomic graphics source: charsets/rock.c64charset.json." "$work/cave.out" || fail "C64 source line"
"$exe" include "$work/cave.c64tilemap.json" -o "$work/cave.mbi" || fail "C64 include -o"
cmp -s "$work/cave.out" "$work/cave.mbi" || fail "-o writes what standard output shows"
"$exe" include "$work/cave.c64tilemap.json" -o "$work/cave.mbi" || fail "a generated tile-map include is replaced"

# A layer naming a missing metatile is refused with the loader's words; nothing is written.
sed 's/"rock",null/"ghost",null/' "$work/cave.c64tilemap.json" >"$work/ghost.c64tilemap.json"
"$exe" include "$work/ghost.c64tilemap.json" -o "$work/ghost.mbi" 2>"$work/ghost.err"
[ $? -eq 1 ] || fail "a missing metatile exits 1"
grep -qx "Could not load tile map: Invalid C64 tile map project file." "$work/ghost.err" || fail "C64 refusal wording"
[ -e "$work/ghost.mbi" ] && fail "a refusal writes nothing"

# An NES map: 256 CHR patterns, tile 1 solid; cells with palettes 1, 1 and 2 in one group.
{
  printf '{"format":"marrowstudio-nes-tilemap","version":1,"target":"nes","name":"Sky",'
  printf '"profile":{"mode":"chr-2bpp","tileWidth":8,"tileHeight":8,"chrStart":0,"chrCount":2},"tiles":['
  for t in $(seq 0 255); do
    [ "$t" -gt 0 ] && printf ','
    if [ "$t" -eq 1 ]; then v=3; else v=0; fi
    printf '['; for y in 0 1 2 3 4 5 6 7; do [ $y -gt 0 ] && printf ','; printf '[%s,%s,%s,%s,%s,%s,%s,%s]' $v $v $v $v $v $v $v $v; done; printf ']'
  done
  printf '],"metatiles":[{"id":"sky","name":"Sky","width":1,"height":1,"cells":[0],"palette":1},'
  printf '{"id":"cloud","name":"Cloud","width":1,"height":1,"cells":[1],"palette":2}],'
  printf '"layers":[{"name":"background","width":2,"height":2,"cells":["sky","cloud","sky",null]}]}\n'
} >"$work/sky.nestilemap.json"
"$exe" include "$work/sky.nestilemap.json" -o "$work/sky.mbi" 2>"$work/sky.err" || fail "NES include"
head -1 "$work/sky.mbi" | grep -qx "' MarrowStudio NES background tile map generated from Sky." || fail "NES first line"
grep -qx "CONST NES_TILEMAP_SKY_METATILE_COUNT = 3" "$work/sky.mbi" || fail "the repair added the cloud's palette-1 variant"
grep -qx "CONST NES_TILEMAP_SKY_MAP(3) AS U8 = 0, 2, 0, 0" "$work/sky.mbi" || fail "the odd cell moved to the variant"
grep -qx "CONST NES_TILEMAP_SKY_ATTR(0) AS U8 = 1" "$work/sky.mbi" || fail "attribute byte after repair"
grep -qx "' 2: cloud-palette-1 (1x1) palette 1" "$work/sky.mbi" || fail "variant in the metatile order"
grep -q "repaired 1 NES palette groups" "$work/sky.err" || fail "the repair is reported"
grep -q '"cloud-palette-1"' "$work/sky.nestilemap.json" && fail "the asset file is left as it was"
# The NES include has no marker, yet a re-export over it is allowed; hand-written source is not.
"$exe" include "$work/sky.nestilemap.json" -o "$work/sky.mbi" 2>/dev/null || fail "re-export over the NES include"
printf "' my own background\nCONST SKY = 1\n" >"$work/mine.mbi"
"$exe" include "$work/sky.nestilemap.json" -o "$work/mine.mbi" 2>"$work/mine.err"
[ $? -eq 1 ] || fail "hand-written source is refused"
grep -q "is not generated output - it looks like hand-written source. Refusing to overwrite it." "$work/mine.err" || fail "guard wording"
grep -qx "CONST SKY = 1" "$work/mine.mbi" || fail "hand-written source is left alone"

# An Atari 7800 map with a lit tile 0 is refused; a good one names its symbols after the include.
blank='[[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0]]'
lit='[[1,1,1,1,1,1,1,1],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[1,1,1,1,1,1,1,1]]'
a78() {
  printf '{"format":"marrowstudio-atari7800-tilemap","version":1,"target":"atari7800","name":"Hall",'
  printf '"profile":{"mode":"maria-320a","columns":40,"rows":24,"tileWidth":8,"tileHeight":8},'
  printf '"palettes":[[0,36,14],[0,142,14],[0,30,14],[0,206,14],[0,78,14],[0,14,14],[0,52,14],[0,10,14]],'
  printf '"tiles":[{"name":"Blank","pixels":%s,"palette":0,"collision":"empty"},' "$1"
  printf '{"name":"Rail","pixels":%s,"palette":3,"collision":"solid"}],"stamps":[],' "$lit"
  printf '"screens":[{"name":"hall","width":2,"height":1,"cells":[1,null],"markers":[{"x":1,"y":0,"kind":"goal"}]}]}\n'
}
a78 "$blank" >"$work/hall.atari7800tilemap.json"
a78 "$lit" >"$work/bad.atari7800tilemap.json"
"$exe" include "$work/bad.atari7800tilemap.json" 2>"$work/bad.err" >/dev/null
[ $? -eq 1 ] && grep -qx "Could not load Atari 7800 tile map: Atari 7800 tile maps need 40 x 24 or smaller screens, at most 256 eight-by-eight one-bit tiles with a palette each, and eight palettes of three MARIA colour bytes." "$work/bad.err" || fail "lit tile 0 refused"
"$exe" include "$work/hall.atari7800tilemap.json" -o "$work/hall-map.mbi" || fail "7800 include"
head -1 "$work/hall-map.mbi" | grep -qx "' @marrow-asset kind=tilemap name=hall-map.mbi target=atari7800" || fail "7800 marker"
grep -qx "CONST HALL_MAP_HALL_SPAN_COUNT = 2" "$work/hall-map.mbi" || fail "7800 palette runs"
grep -qx "CONST HALL_MAP_HALL_MARKERS(2) AS U8 = 1, 0, 8" "$work/hall-map.mbi" || fail "7800 markers"
grep -Fqx "X......X" "$work/hall-map.mbi" && fail "the tile's inner rows are unlit"
grep -Fqx "........" "$work/hall-map.mbi" || fail "tile picture rows"
# Another machine's tile-map include is refused for the 7800 export; the C64 one (no machine) is not.
"$exe" include "$work/hall.atari7800tilemap.json" -o "$work/cave.mbi" 2>"$work/cross.err"
[ $? -eq 1 ] && grep -q "is a generated tile map include for a different machine, and this export is for atari7800." "$work/cross.err" || fail "7800 over a C64 include"
"$exe" include "$work/cave.c64tilemap.json" -o "$work/hall-map.mbi" || fail "C64 export classifies by kind alone"

"$exe" include "$work/nothing.c64tilemap.json" 2>"$work/missing.err" >/dev/null
[ $? -eq 1 ] || fail "a missing file exits 1"

finish "all tile-map door checks passed"
