#!/bin/bash
# Runs Debian's gnuchess (UCI mode) on the FEN/EPD lines of a file for a fixed
# time per position and prints its nodes and nodes per second, for a figure
# beside `chess_bench search FILE --movetime MS`.
# usage: bench/gnuchess_compare.sh FILE [MS]
file=${1:?usage: gnuchess_compare.sh FILE [MS]}
ms=${2:-1000}
engine=${GNUCHESS:-/usr/games/gnuchess}
total_nodes=0
total_ms=0
while IFS= read -r line; do
  [ -z "$line" ] && continue
  case "$line" in \#*) continue ;; esac
  fen=$(echo "${line%%;*}" | awk '{print $1, $2, $3, $4}')
  out=$( (printf 'uci\nucinewgame\nposition fen %s 0 1\ngo movetime %s\n' "$fen" "$ms"; sleep $(( ms / 1000 + 2 )); printf 'quit\n') |
        "$engine" -u 2>/dev/null)
  last=$(echo "$out" | grep -E '^info .*nodes' | tail -1)
  nodes=$(echo "$last" | sed -n 's/.* nodes \([0-9]*\).*/\1/p')
  time=$(echo "$last" | sed -n 's/.*info time \([0-9]*\).*/\1/p')
  best=$(echo "$out" | sed -n 's/^bestmove \([a-h1-8qrbn]*\).*/\1/p')
  echo "$fen; $best; nodes ${nodes:-0}; ms ${time:-0}"
  total_nodes=$(( total_nodes + ${nodes:-0} ))
  total_ms=$(( total_ms + ${time:-0} ))
done < "$file"
if [ "$total_ms" -gt 0 ]; then
  echo "total nodes $total_nodes  time $total_ms ms  $(( total_nodes * 1000 / total_ms )) nodes/s"
fi
