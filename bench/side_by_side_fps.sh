#!/bin/bash
# Frame rate of this game's board (or title menu) side by side with Debian's
# DreamChess, both drawn by Mesa's llvmpipe in a window of 1024 x 768 on an
# X server of the script's own (Xvfb). The frames are counted by the driver's
# own HUD (GALLIUM_HUD=fps, dumped once a second), so both programs are
# measured alike. The programs take turns, round after round, so that other
# load on the machine falls on all of them alike; a second build of this
# game (--old) joins the turns.
#
# usage: bench/side_by_side_fps.sh [--new BIN] [--old BIN] [--scene board|title]
#                                  [--rounds N] [--seconds S] [--from S]
#                                  [--old-data DIR] [--display N] [--no-dreamchess]
# --new    this game's binary (default build/bin/vk2chess beside this script)
# --old    an older build of it, measured in the same turns
# --old-data the data folder the older build runs from (default this tree's
#          data/: give the older tree's when the shaders differ)
# --scene  board: the level "levels/work/chess" (DreamChess: Return twice
#          from its title); title: the title menu of both (default board)
# --rounds rounds of turns (3); --seconds each program's run (25);
# --from   the first second counted (8): each run's figure is the median of
#          the HUD's per-second rates from then to the end of the run
# --display the Xvfb display number (99)
# Prints each program's figure per round, its series, the median of each
# series and the ratio of this game's median to DreamChess's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
new="$root/build/bin/vk2chess"
old=""
old_data=""
scene=board
rounds=3
seconds=25
from=8
display=99
dreamchess=1
while [ $# -gt 0 ]; do
  case "$1" in
    --new) new=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    --old-data) old_data=$2; shift 2 ;;
    --scene) scene=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --from) from=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --no-dreamchess) dreamchess=0; shift ;;
    *) echo "side_by_side_fps.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$scene" in board|title) ;; *) echo "side_by_side_fps.sh: --scene board or title" >&2; exit 2 ;; esac
export PATH="$PATH:/usr/games"
if [ "$dreamchess" -eq 1 ] && ! command -v dreamchess >/dev/null 2>&1; then
  echo "side_by_side_fps.sh: dreamchess is not installed (apt-get install dreamchess," >&2
  echo "  or VK2_BENCH_DEPS=1 scripts/install-deps); --no-dreamchess measures only this game" >&2
  exit 1
fi
for bin in "$new" $old; do
  [ -x "$bin" ] || { echo "side_by_side_fps.sh: $bin is not an executable" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "side_by_side_fps.sh: $tool is needed" >&2; exit 1; }
done
# Absolute paths: the game runs from the data folder.
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")
[ -n "$old" ] && old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")

work=$(mktemp -d)
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

. "$here/xvfb_start.sh"
if ! start_xvfb "$display" 1024x768x24 "$work/xvfb.log"; then
  echo "side_by_side_fps.sh: Xvfb :$display did not start" >&2
  exit 1
fi

# One run: NAME, then the command. Prints the median of the per-second rates
# from second $from on ("-" when the HUD wrote none).
measure() {
  local name=$1 data=$2
  shift 2
  local hud="$work/hud-$name" home="$work/home-$name"
  rm -rf "$hud" "$home"
  mkdir -p "$hud" "$home"
  (
    cd "$data" || exit 1
    exec env DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
      GALLIUM_DRIVER=llvmpipe GALLIUM_HUD=fps GALLIUM_HUD_PERIOD=1 GALLIUM_HUD_DUMP_DIR="$hud" "$@"
  ) >"$work/$name.log" 2>&1 &
  run_pid=$!
  local start=$SECONDS
  if [ "$name" = dreamchess ] && [ "$scene" = board ]; then
    # Its title menu, then Return twice: the title's first entry starts a game.
    DISPLAY=":$display" timeout 20 xdotool search --sync --onlyvisible --name . >/dev/null 2>&1
    sleep 3
    DISPLAY=":$display" xdotool key Return
    sleep 1
    DISPLAY=":$display" xdotool key Return
  fi
  while [ $((SECONDS - start)) -lt "$seconds" ] && kill -0 "$run_pid" 2>/dev/null; do sleep 0.5; done
  kill "$run_pid" 2>/dev/null
  wait "$run_pid" 2>/dev/null
  run_pid=""
  if [ ! -s "$hud/fps" ]; then
    echo "-"
    return
  fi
  # Line k of the dump is the rate of second k.
  awk -v from="$from" 'NR >= from { v[n++] = $1 } END {
      if (n == 0) { print "-"; exit }
      for (i = 0; i < n; ++i) for (j = i + 1; j < n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      printf "%.1f\n", n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }' "$hud/fps"
}

# Without the logo slides: the count would start inside them, or inside the
# title level's load after them, on a busy machine.
ours_args=(-multiCopies -skiplogos)
[ "$scene" = board ] && ours_args+=(-s levels/work/chess)

median() {
  echo "$@" | tr ' ' '\n' | grep -v '^-$' | grep -v '^$' | sort -g |
    awk '{ v[n++] = $1 } END { if (n == 0) print "-"; else printf "%.1f", n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }'
}

series_old=""
series_new=""
series_dc=""
echo "scene $scene, $rounds rounds of ${seconds} s, median of seconds $from to $seconds; load: $(uptime | sed 's/.*load/load/')"
for r in $(seq "$rounds"); do
  line="round $r:"
  if [ -n "$old" ]; then
    f=$(measure old "${old_data:-$root/data}" "$old" "${ours_args[@]}")
    series_old="$series_old $f"
    line="$line old $f;"
  fi
  f=$(measure new "$root/data" "$new" "${ours_args[@]}")
  series_new="$series_new $f"
  line="$line new $f;"
  if [ "$dreamchess" -eq 1 ]; then
    f=$(measure dreamchess "$work" dreamchess -W1024 -H768)
    series_dc="$series_dc $f"
    line="$line dreamchess $f;"
  fi
  echo "$line load $(uptime | sed 's/.*average: //')"
done
m_new=$(median $series_new)
[ -n "$old" ] && echo "old build:  $series_old  (median $(median $series_old))"
echo "this game: $series_new  (median $m_new)"
if [ "$dreamchess" -eq 1 ]; then
  m_dc=$(median $series_dc)
  echo "dreamchess:$series_dc  (median $m_dc)"
  awk -v a="$m_new" -v b="$m_dc" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "ratio (this game / dreamchess): %.2f\n", a / b }'
  # Each round's own ratio: the load of the moment hits both of a round.
  echo "$series_new" | tr ' ' '\n' | grep -v '^$' > "$work/n"
  echo "$series_dc" | tr ' ' '\n' | grep -v '^$' > "$work/d"
  paste -d' ' "$work/n" "$work/d" | awk '{ if ($1 != "-" && $2 != "-" && $2 > 0) printf "%s%.2f", (k++ ? " " : "ratio per round: "), $1 / $2 } END { if (k) print "" }'
fi
if [ -n "$old" ]; then
  m_old=$(median $series_old)
  awk -v a="$m_new" -v b="$m_old" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "ratio (new / old build): %.2f\n", a / b }'
fi
