#!/bin/bash
# Alternates this engine's search and Debian's gnuchess on each position of a
# FEN/EPD file for a fixed time, several rounds, and prints each program's best
# nodes per second (the round least disturbed by other load on the machine),
# their ratio, and the geometric mean of the ratios over the positions that
# both programs searched for the whole time.
# usage: bench/gnuchess_side_by_side.sh CHESS_BENCH FILE [MS] [ROUNDS]
bench=${1:?usage: gnuchess_side_by_side.sh CHESS_BENCH FILE [MS] [ROUNDS]}
file=${2:?usage: gnuchess_side_by_side.sh CHESS_BENCH FILE [MS] [ROUNDS]}
ms=${3:-1000}
rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
one=$(mktemp)
trap 'rm -f "$one"' EXIT
log_sum=0
counted=0
number=0
while IFS= read -r line; do
  [ -z "$line" ] && continue
  case "$line" in \#*) continue ;; esac
  number=$((number + 1))
  echo "$line" > "$one"
  best_ours=0
  best_gnu=0
  short=0
  for r in $(seq "$rounds"); do
    ours=$("$bench" search "$one" --movetime "$ms" | head -1 |
           awk -F'; ' -v ms="$ms" '{ if ($6 > 0) printf "%d %d", $5 * 1000 / $6, ($6 < ms / 2); else print "0 1" }')
    gnu=$(bash "$here/gnuchess_compare.sh" "$one" "$ms" | head -1 |
          awk -F'; ' '{ gsub("nodes ", "", $3); gsub("ms ", "", $4); if ($4 > 0) printf "%d", $3 * 1000 / $4; else print 0 }')
    set -- $ours
    [ "$1" -gt "$best_ours" ] && best_ours=$1
    [ "$2" -eq 1 ] && short=1
    [ "$gnu" -gt "$best_gnu" ] && best_gnu=$gnu
  done
  id=$(echo "$line" | sed -n 's/.*id "\([^"]*\)".*/\1/p')
  [ -z "$id" ] && id="line $number"
  if [ "$short" -eq 0 ] && [ "$best_gnu" -gt 0 ] && [ "$best_ours" -gt 0 ]; then
    ratio=$(awk -v a="$best_ours" -v b="$best_gnu" 'BEGIN { printf "%.2f", a / b }')
    log_sum=$(awk -v s="$log_sum" -v a="$best_ours" -v b="$best_gnu" 'BEGIN { printf "%.6f", s + log(a / b) }')
    counted=$((counted + 1))
  else
    ratio="- (search ended early)"
  fi
  echo "$id; this engine $best_ours; gnuchess $best_gnu; ratio $ratio"
done < "$file"
if [ "$counted" -gt 0 ]; then
  echo "geometric mean of the ratios over $counted positions: $(awk -v s="$log_sum" -v n="$counted" 'BEGIN { printf "%.2f", exp(s / n) }')"
fi
