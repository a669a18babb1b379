#!/usr/bin/env bash
# Block reuse over a 1 GiB file with 1,000 bytes inserted near its start: how fast the
# old file is scanned and how many bytes are still to fetch. Peer: zsync with a
# control file of the same block size, fetching the rest from nginx on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
bin="$BUILD_DIR/bin/install_bench"
data=$BENCH_DATA/block-reuse
runs=$BENCH_RUNS
block=${BENCH_BLOCK_SIZE:-4096}
insert_at=12345

for tool in zsync zsyncmake nginx; do
  command -v "$tool" >/dev/null || { echo "| block reuse | skipped: $tool missing (scripts/setup) | | | |"; exit 0; }
done

if [ ! -f "$data/ready-$block" ]; then
  rm -rf "$data" && mkdir -p "$data/www"
  random_file "$data/old.bin" $((1 << 30))
  random_file "$data/inserted" 1000
  { head -c "$insert_at" "$data/old.bin"; cat "$data/inserted"; tail -c +$((insert_at + 1)) "$data/old.bin"; } >"$data/www/new.bin"
  "$bin" blocks "$data/www/new.bin" "$block" "$data/new.blocks"
  (cd "$data/www" && zsyncmake -b "$block" -u new.bin -o new.bin.zsync new.bin >/dev/null 2>&1)
  touch "$data/ready-$block"
fi
new_size=$(stat -c %s "$data/www/new.bin")
old_size=$(stat -c %s "$data/old.bin")

# nginx serves the new file to zsync; stopped by its own pid when the script ends.
port=$((20000 + $$ % 20000))
cat >"$data/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $data/nginx.pid;
error_log $data/nginx-error.log;
events {}
http { access_log off; server { listen 127.0.0.1:$port; root $data/www; } }
CONF
nginx -p "$data" -c "$data/nginx.conf" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/new.bin.zsync" && break; sleep 0.1; done

cat "$data/old.bin" "$data/www/new.bin" >/dev/null # page cache
best=
for ((i = 0; i < runs; i++)); do
  line=$("$bin" reuse "$data/old.bin" "$new_size" "$data/new.blocks" "$block" "$data/partial.bin")
  seconds=$(echo "$line" | awk '{ print $2 }')
  ours_left=$(echo "$line" | awk '{ print $6 }')
  if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
done
measure "$bin" reuse "$data/old.bin" "$new_size" "$data/new.blocks" "$block" "$data/partial.bin"
ours_kb=$MEASURED_KB
rest=$(rest_kb "$bin")

peer_best=
for ((i = 0; i < runs; i++)); do
  rm -f "$data/out.bin" "$data/out.bin.part"
  start=$(date +%s.%N)
  zsync_log=$(cd "$data" && zsync -i old.bin -o out.bin "http://127.0.0.1:$port/new.bin.zsync" 2>&1)
  seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
  if [ -z "$peer_best" ] || awk -v a="$seconds" -v b="$peer_best" 'BEGIN { exit !(a < b) }'; then peer_best=$seconds; fi
done
cmp -s "$data/out.bin" "$data/www/new.bin" || { echo "| block reuse | zsync produced a wrong file | | | |"; exit 1; }
peer_fetched=$(echo "$zsync_log" | sed -n 's/.*fetched \([0-9]*\).*/\1/p' | tail -1)
rm -f "$data/out.bin" "$data/partial.bin"

ours_rate=$(calc "$old_size / 1048576 / $best")
peer_rate=$(calc "$old_size / 1048576 / $peer_best")
echo "| block reuse, 1 GiB + 1,000 bytes inserted, scan MiB/s (block $block; peer: zsync incl. its loopback fetch) | $ours_rate | $peer_rate | $(calc "$ours_rate / $peer_rate") | >= 1.5 |"
echo "| block reuse: bytes left to fetch | $ours_left | $peer_fetched | $(calc "$peer_fetched / ($ours_left > 0 ? $ours_left : 1)") | fewer than zsync |"
echo "| block reuse: peak memory above rest, MiB | $(calc "($ours_kb - $rest) / 1024") | | | < 64 |"
