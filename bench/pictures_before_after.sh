#!/bin/bash
# Pictures of two builds of the game, scene by scene, and where they differ.
# Each build's game (BUILD/bin/vk2chess, headless on SDL's off-screen driver,
# 1024 x 768, in a scratch user folder) runs console lines and takes the
# picture with its own screenshot command (`g_screenshot`, the frame with
# the interface but without console and debug overlays), so that any build,
# old or new, is shot alike. The game's time runs in fixed steps
# (`timer_fixedstep`) from the start, and the lines wait a fixed number of
# console waits (the game runs its command buffer twice a frame), so both
# builds shoot at the same game time.
#
# Scenes: the title menu; the board's start position (`-s levels/work/chess`);
# a fight: a white knight takes a black bishop (a new game from a position,
# the move sent as the board would send it), which the chess level plays as
# its capture fight, shot a fixed number of waits into it; and any further
# scene given by console lines run on the board (the script adds the shot).
# The pictures land in the output folder as PPM (and PNG when pnmtopng is
# there) and each pair's difference is printed: the pixels differing by more
# than the threshold in any channel and their bounding box. --self shoots the
# new build a second time and compares it with itself: the noise floor.
# --window N runs the games on an Xvfb display :N of the script's own and
# takes the picture from the game's window instead (the game's time held at
# the shot's moment while it is grabbed), the screenshot of the same frame
# beside it: what the window shows, the present's own drawing included.
#
# usage: bench/pictures_before_after.sh --old BUILD_DIR --new BUILD_DIR --out DIR
#            [--old-data DIR] [--threshold 8] [--waits 200] [--fight-waits 140]
#            [--step 0.04] [--no-fight] [--self] [--window N] [--scene NAME "console lines"]...
# --old, --new   build folders holding bin/vk2chess (and bin/datasources.txt)
# --old-data     the older build's data folder in place of the one its
#                datasources.txt names
# --waits        console waits before each scene's shot (a fight: before the move)
# --fight-waits  console waits from the capture to the fight's shot
# --step         the game's fixed step in seconds
# --scene NAME LINES  a further scene on the board, LINES run after the waits
set -u
here=$(cd "$(dirname "$0")" && pwd)
old="" new="" out="" old_data="" display="" threshold=8 waits=200 fight_waits=140 step=0.04 fight=1 self=0
scenes=()
usage() {
  echo "usage: $0 --old BUILD_DIR --new BUILD_DIR --out DIR [--old-data DIR] [--threshold N] [--waits N]" \
       "[--fight-waits N] [--step SECONDS] [--no-fight] [--self] [--window N] [--scene NAME LINES]..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --old) [ $# -ge 2 ] || usage; old=$2; shift 2 ;;
    --new) [ $# -ge 2 ] || usage; new=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --old-data) [ $# -ge 2 ] || usage; old_data=$2; shift 2 ;;
    --threshold) [ $# -ge 2 ] || usage; threshold=$2; shift 2 ;;
    --waits) [ $# -ge 2 ] || usage; waits=$2; shift 2 ;;
    --fight-waits) [ $# -ge 2 ] || usage; fight_waits=$2; shift 2 ;;
    --step) [ $# -ge 2 ] || usage; step=$2; shift 2 ;;
    --no-fight) fight=0; shift ;;
    --self) self=1; shift ;;
    --window) [ $# -ge 2 ] || usage; display=$2; shift 2 ;;
    --scene) [ $# -ge 3 ] || usage; scenes+=("$2" "$3"); shift 3 ;;
    *) echo "$0: unknown argument $1" >&2; usage ;;
  esac
done
[ -n "$old" ] && [ -n "$new" ] && [ -n "$out" ] || usage
case "$threshold$waits$fight_waits$display" in
  *[!0-9]*) echo "$0: --threshold, --waits, --fight-waits and --window take whole numbers" >&2; exit 2 ;;
esac
[[ "$step" =~ ^0?\.[0-9]+$ ]] && awk -v s="$step" 'BEGIN { exit !(s >= 0.01 && s <= 0.1) }' ||
  { echo "$0: --step takes seconds from 0.01 to 0.1" >&2; exit 2; }
for ((i = 0; i < ${#scenes[@]}; i += 2)); do
  case "${scenes[i]}" in
    ""|*[!A-Za-z0-9_-]*|title|board|fight) echo "$0: a scene's name is letters, digits, - and _ (not title, board or fight): ${scenes[i]}" >&2; exit 2 ;;
  esac
done
# The game's command line groups a text by one kind of quote, and the
# script's own lines hold double quotes: a scene's lines cannot hold single.
for ((i = 1; i < ${#scenes[@]}; i += 2)); do
  case "${scenes[i]}" in
    *"'"*) echo "$0: a scene's console lines take double quotes only: ${scenes[i]}" >&2; exit 2 ;;
  esac
done
for b in "$old" "$new"; do
  [ -x "$b/bin/vk2chess" ] || { echo "$0: $b/bin/vk2chess is not there" >&2; exit 2; }
  [ -f "$b/bin/datasources.txt" ] || { echo "$0: $b/bin/datasources.txt is not there" >&2; exit 2; }
done
[ -z "$old_data" ] || [ -d "$old_data" ] || { echo "$0: $old_data is not a folder" >&2; exit 2; }
# The game reads relative paths from its own folder.
old=$(cd "$old" && pwd) && new=$(cd "$new" && pwd) || exit 1
[ -z "$old_data" ] || old_data=$(cd "$old_data" && pwd) || exit 1
command -v python3 >/dev/null 2>&1 || { echo "$0: python3 is needed to compare the pictures" >&2; exit 1; }
# The game seeds its random numbers (a fight's prompts among them) from the
# clock's second at start: under faketime every run starts at the same
# second (the frame clock left alone), else two runs' fights may differ.
clock=()
if command -v faketime >/dev/null 2>&1; then
  clock=(faketime -f "@2026-01-01 12:00:00")
else
  echo "$0: faketime is not installed: the fight's random prompts may differ between runs" >&2
fi
if [ -n "$display" ]; then
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: --window needs $tool" >&2; exit 1; }
  done
fi
mkdir -p "$out" || exit 1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pictures_before_after.XXXXXX") || exit 1
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ -n "$display" ]; then
  . "$here/xvfb_start.sh"
  start_xvfb "$display" 1280x1024x24 "$scratch/xvfb.log" ||
    { echo "$0: Xvfb :$display did not start" >&2; exit 1; }
fi

# "wait 100; wait 100; wait 40" for 240 (a wait holds at most 100).
wait_lines() {
  local n=$1 s=""
  while [ "$n" -gt 0 ]; do
    local w=$((n > 100 ? 100 : n))
    s+="${s:+; }wait $w"
    n=$((n - w))
  done
  printf '%s' "$s"
}

# join LINE...: the non-empty lines joined by "; ".
join() {
  local s="" l
  for l in "$@"; do [ -n "$l" ] && s+="${s:+; }$l"; done
  printf '%s' "$s"
}

# sources BUILD DATA: the datasource list to run BUILD with (its own, or
# DATA in place of the data folder it names first).
sources() {
  local build=$1 data=$2
  if [ -z "$data" ]; then
    echo "$build/bin/datasources.txt"
    return
  fi
  local list="$scratch/sources-$(basename "$(dirname "$build/.")")-$RANDOM.txt"
  { printf '"%s"\n' "$data"; grep -v '^ *//' "$build/bin/datasources.txt" | grep . | tail -n +2; } >"$list"
  echo "$list"
}

# tga_to_ppm TGA PPM: the game's screenshot (uncompressed B, G, R, A) as a
# binary PPM.
tga_to_ppm() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
if len(d) < 18 or d[2] != 2 or d[16] not in (24, 32):
    sys.exit("not an uncompressed true-colour TGA")
w, h = struct.unpack('<HH', d[12:16]); n = d[16] // 8; top = d[17] & 0x20
px = d[18 + d[0]:]
if len(px) < w * h * n:
    sys.exit("the TGA is cut short")
rows = []
for y in range(h):
    r = px[y * w * n:(y + 1) * w * n]
    rgb = bytearray(w * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = r[2::n], r[1::n], r[0::n]
    rows.append(bytes(rgb))
if not top:
    rows.reverse()
with open(sys.argv[2], 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (w, h) + b''.join(rows))
PY
}

# grab_window PPM: the game's window (the only one on the script's X
# display) as a binary PPM.
grab_window() {
  local ppm=$1 id geometry
  id=$(DISPLAY=":$display" xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
  [ -n "$id" ] || { echo "$0: no window of the game on :$display" >&2; return 1; }
  geometry=$(DISPLAY=":$display" xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}')
  [ "$geometry" = 1024x768 ] || { echo "$0: the game's window is ${geometry:-unknown}, not 1024x768" >&2; return 1; }
  DISPLAY=":$display" import -silent -window "$id" -depth 8 "ppm:$ppm" 2>/dev/null && [ -s "$ppm" ]
}

# shoot BUILD DATA FILE LINES [game arguments]: the picture into FILE (a
# failed run leaves none). With --window, FILE is the window's picture and
# the game's own screenshot of that frame goes beside it (NAME-shot.ppm).
shoot() {
  local build=$1 data=$2 file=$3 lines=$4; shift 4
  local user
  user=$(mktemp -d "$scratch/user.XXXXXX") || return 1
  mkdir -p "$user/run"
  local cache="$scratch/cache-$(echo "$build" | md5sum | cut -c1-8)"
  local shot="$user/My Games/Vandrel Demo/Screenshots/shot.tga"
  local at='scriptRun "ScriptPrint([[picture at game time ]] .. string.format([[%.3f]], TimerGetGameTime()))"'
  local commands ok=0
  rm -f "$file" "${file%.ppm}-shot.ppm"
  local game=(env HOME="$user" XDG_DATA_HOME="$user" XDG_CACHE_HOME="$cache" XDG_RUNTIME_DIR="$user/run"
              SDL_AUDIODRIVER=dummy DONT_FAKE_MONOTONIC=1 timeout 300 "${clock[@]}" "$build/bin/vk2chess"
              -multiCopies -skiplogos -logFull -ds "$(sources "$build" "$data")")
  local setup="set r_fullscreen 0; set r_width 1024; set r_height 768; set timer_fixedstep 1; set timer_fixedvalue $step"
  if [ -z "$display" ]; then
    commands=$(join "$setup" "$lines" "$at" "g_screenshot shot; wait 10; quit")
    SDL_VIDEODRIVER=offscreen "${game[@]}" -concmd "$commands" "$@" >"$file.log" 2>&1 &&
      [ -s "$shot" ] && tga_to_ppm "$shot" "$file.part" && mv "$file.part" "$file" && ok=1
  else
    # The game's time held from the shot on, so that the window keeps the
    # frame while it is grabbed; the game quits by itself a few seconds on.
    commands=$(join "$setup" "$lines" "set timer_fixedvalue 0; wait 4" "$at" "g_screenshot shot" "$(wait_lines 600)" quit)
    DISPLAY=":$display" SDL_VIDEODRIVER=x11 "${game[@]}" -concmd "$commands" "$@" >"$file.log" 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
      [ -s "$shot" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$shot" ]; then
      sleep 0.5
      grab_window "$file.part" && tga_to_ppm "$shot" "${file%.ppm}-shot.ppm" && mv "$file.part" "$file" && ok=1
    fi
    wait "$pid" 2>/dev/null
  fi
  cp "$user/My Games/Vandrel Demo/game.log" "$file.game.log" 2>/dev/null
  rm -f "$file.part"
  rm -rf "$user"
  if [ "$ok" = 1 ]; then
    command -v pnmtopng >/dev/null 2>&1 && pnmtopng "$file" >"${file%.ppm}.png" 2>/dev/null
    return 0
  fi
  echo "$0: $build/bin/vk2chess took no picture; its output is in $file.log and $file.game.log" >&2
  return 1
}

compare() {
  python3 - "$1" "$2" "$threshold" <<'PY'
import sys
def read(path):
    data = open(path, 'rb').read()
    magic, size, depth, pixels = data.split(b'\n', 3)
    w, h = map(int, size.split())
    return w, h, pixels
wa, ha, a = read(sys.argv[1]); wb, hb, b = read(sys.argv[2]); t = int(sys.argv[3])
if (wa, ha) != (wb, hb):
    print(f"  sizes differ: {wa}x{ha} against {wb}x{hb}"); sys.exit(0)
n = 0; box = [wa, ha, -1, -1]
for i in range(0, min(len(a), len(b)) - 2, 3):
    if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > t:
        n += 1; x, y = (i // 3) % wa, (i // 3) // wa
        box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
where = f", inside ({box[0]}, {box[1]}) to ({box[2]}, {box[3]})" if n else ""
print(f"  {n} of {wa * ha} pixels differ by more than {t}{where}")
PY
}

# The game time its run logged at the shot.
shot_time() {
  local t
  t=$(grep -o 'picture at game time [0-9.]*' "$1.game.log" 2>/dev/null | tail -1 | awk '{print $NF}')
  echo "game time ${t:-unknown} s"
}

status=0
# run_scene NAME LINES [game arguments]
run_scene() {
  local name=$1 lines=$2; shift 2
  if shoot "$old" "$old_data" "$out/$name-old.ppm" "$lines" "$@" &&
     shoot "$new" "" "$out/$name-new.ppm" "$lines" "$@"; then
    echo "$name, old against new ($(shot_time "$out/$name-old.ppm") against $(shot_time "$out/$name-new.ppm")):"
    compare "$out/$name-old.ppm" "$out/$name-new.ppm"
    if [ -n "$display" ]; then
      local b
      for b in old new; do
        echo "$name, the $b build's window against its screenshot:"
        compare "$out/$name-$b.ppm" "$out/$name-$b-shot.ppm"
      done
    fi
  else
    status=1
    return
  fi
  if [ "$self" = 1 ]; then
    if shoot "$new" "" "$out/$name-new2.ppm" "$lines" "$@"; then
      echo "$name, new against new ($(shot_time "$out/$name-new2.ppm")):"
      compare "$out/$name-new.ppm" "$out/$name-new2.ppm"
    else
      status=1
    fi
  fi
}
before=$(wait_lines "$waits")
run_scene title "$before"
run_scene board "$before" -s levels/work/chess
if [ "$fight" = 1 ]; then
  # The knight on e3 takes the bishop on d5 once the new position stands;
  # the fight's quick-time prompts go unanswered.
  run_scene fight "$(join "$before" 'scriptRun "Mission:NewGame([[4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1]])"' \
                          "$(wait_lines 100)" 'scriptRun "Mission:SendMove([[e3d5]])"' "$(wait_lines "$fight_waits")")" \
    -s levels/work/chess
fi
for ((i = 0; i < ${#scenes[@]}; i += 2)); do
  run_scene "${scenes[i]}" "$(join "$before" "${scenes[i + 1]}")" -s levels/work/chess
done
exit $status
