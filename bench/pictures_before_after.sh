#!/bin/bash
# Pictures of two builds of the game, scene by scene, and where they differ:
# each build's frame_bench writes the last warm-up frame (--shot) of the
# title menu and of the chess board's start position (--board), and of any
# further scene given by console lines run once the game runs (a fight set
# up by moves, say); the pictures land in the output folder as PPM (and PNG
# when pnmtopng is there) and each pair's difference is printed: the pixels
# differing by more than the threshold in any channel and their bounding
# box. The pieces' idle breathing differs between any two runs, so a few
# hundred pixels on the pieces' outlines differ even between two runs of
# one build.
#
# usage: bench/pictures_before_after.sh --old BUILD_DIR --new BUILD_DIR --out DIR
#            [--old-data DIR] [--threshold 8] [--warmup 60]
#            [--scene NAME "console line"...]...
# --old, --new  build folders holding bench/frame_bench
# --old-data    the older build's data folder (its shaders), as frame_bench --data
# --scene NAME LINE  a further scene on the board, LINE run as frame_bench --late
set -u
old="" new="" out="" old_data="" threshold=8 warmup=60
scenes=()
usage() { echo "usage: $0 --old BUILD_DIR --new BUILD_DIR --out DIR [--old-data DIR] [--threshold N] [--warmup N] [--scene NAME LINE]..." >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --old) [ $# -ge 2 ] || usage; old=$2; shift 2 ;;
    --new) [ $# -ge 2 ] || usage; new=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --old-data) [ $# -ge 2 ] || usage; old_data=$2; shift 2 ;;
    --threshold) [ $# -ge 2 ] || usage; threshold=$2; shift 2 ;;
    --warmup) [ $# -ge 2 ] || usage; warmup=$2; shift 2 ;;
    --scene) [ $# -ge 3 ] || usage; scenes+=("$2" "$3"); shift 3 ;;
    *) echo "$0: unknown argument $1" >&2; usage ;;
  esac
done
[ -n "$old" ] && [ -n "$new" ] && [ -n "$out" ] || usage
case "$threshold$warmup" in *[!0-9]*) echo "$0: --threshold and --warmup take whole numbers" >&2; exit 2 ;; esac
for b in "$old" "$new"; do
  [ -x "$b/bench/frame_bench" ] || { echo "$0: $b/bench/frame_bench is not there" >&2; exit 2; }
done
[ -z "$old_data" ] || [ -d "$old_data" ] || { echo "$0: $old_data is not a folder" >&2; exit 2; }
mkdir -p "$out" || exit 1

# shoot BUILD DATA NAME FILE [frame_bench arguments]: the picture into FILE
# (written under a temporary name first, so a failed run leaves none).
shoot() {
  local build=$1 data=$2 file=$3; shift 3
  local args=(--quiet --frames 1 --warmup "$warmup" --shot "$file.part")
  [ -n "$data" ] && args+=(--data "$data")
  if "$build/bench/frame_bench" "${args[@]}" "$@" >"$file.log" 2>&1 && [ -s "$file.part" ]; then
    mv "$file.part" "$file"
    command -v pnmtopng >/dev/null 2>&1 && pnmtopng "$file" >"${file%.ppm}.png" 2>/dev/null
    return 0
  fi
  rm -f "$file.part"
  echo "$0: frame_bench of $build failed; its output is in $file.log" >&2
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

status=0
run_scene() {
  local name=$1; shift
  if shoot "$old" "$old_data" "$out/$name-old.ppm" "$@" && shoot "$new" "" "$out/$name-new.ppm" "$@"; then
    echo "$name:"
    compare "$out/$name-old.ppm" "$out/$name-new.ppm"
  else
    status=1
  fi
}
run_scene title
run_scene board --board
for ((i = 0; i < ${#scenes[@]}; i += 2)); do
  run_scene "${scenes[i]}" --board --late "${scenes[i + 1]}"
done
exit $status
