#!/usr/bin/env bash
# Moving an installed game to another folder of the same file system: a download run
# into the new folder with the old one as its source copies every file instead of
# fetching it. The tree is like the large demo game (427 MB: a few large packs and many
# small files); it is installed once from nginx over loopback TLS, then moved, beside
# `cp -r` of the same folder (and `cp -r` + sync, since our run flushes what it places).
# Reports the bytes the server sent for the move (goal 0) and the speed against cp.
# BENCH_SCALE (default 1) scales the packs' sizes. The best of BENCH_RUNS runs counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
source bench/lib/tls_site.bash
bin="$BUILD_DIR/bin/download_bench"
publish="$BUILD_DIR/bin/cvn-publish"
scale=${BENCH_SCALE:-1}
data=$BENCH_DATA/move-$scale

for tool in nginx openssl; do
  command -v "$tool" >/dev/null || { echo "| move | skipped: $tool missing (scripts/setup) | | | |"; exit 0; }
done
scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { v = int(n * s); printf "%.0f\n", (v < 1 ? 1 : v) }'; }

mkdir -p "$data"
[ -d "$data/keys" ] || "$publish" keygen --out "$data/keys" >/dev/null
if [ ! -f "$data/ready" ]; then
  rm -rf "$data/src" && mkdir -p "$data/src/packs" "$data/src/small"
  for i in 0 1 2 3; do random_file "$data/src/packs/p$i.pak" "$(scaled $((96 << 20)))"; done
  for ((i = 0; i < 300; i++)); do random_file "$data/src/small/s$i.bin" $((150 << 10)); done
  "$publish" build --game bench --version move --from "$data/src" --out "$data/root" --key "$data/keys" >/dev/null 2>&1
  touch "$data/ready"
fi
bench_certificates "$data"

# nginx with an access log of body bytes, to count what the move fetched.
port=$((20000 + ($$ + 7) % 20000))
start_site "$data" "$port" "$data/nginx/access.log"
trap 'kill "$SITE_PID" 2>/dev/null || true' EXIT
base="https://127.0.0.1:$port/downloads/bench"
for _ in $(seq 50); do [ -f "$data/nginx/nginx.pid" ] && break; sleep 0.1; done
sleep 0.3
served() { awk '{ s += $1 } END { printf "%d\n", s }' "$data/nginx/access.log" 2>/dev/null || echo 0; }

manifest="$data/root/bench/move/manifest.json"
old="$data/old" new="$data/new" copy="$data/copy"
rm -rf "$old"
"$bin" "$manifest" "$base/move/files" "$data/ca.pem" "$old" >/dev/null
bytes=$(du -sb "$data/src" | awk '{ print $1 }')

best() { if [ -z "$1" ] || awk -v a="$2" -v b="$1" 'BEGIN { exit !(a < b) }'; then echo "$2"; else echo "$1"; fi; }
ours= cp_s= cp_sync_s= fetched=0
for ((run = 0; run < BENCH_RUNS; run++)); do
  rm -rf "$new" "$copy" && sync
  before=$(served)
  measure "$bin" "$manifest" "$base/move/files" "$data/ca.pem" "$new" --source "$old"
  ours=$(best "$ours" "$MEASURED_SECONDS")
  fetched=$(( fetched + $(served) - before ))
  cmp -s "$new/packs/p0.pak" "$data/src/packs/p0.pak" || { echo "| move | wrong bytes | | | |"; exit 1; }

  rm -rf "$copy" && sync
  measure cp -r "$old" "$copy"
  cp_s=$(best "$cp_s" "$MEASURED_SECONDS")
  rm -rf "$copy" && sync
  measure bash -c "cp -r '$old' '$copy' && sync"
  cp_sync_s=$(best "$cp_sync_s" "$MEASURED_SECONDS")
done
rm -rf "$new" "$copy"

ours_mbs=$(calc "$bytes / 1e6 / $ours")
cp_mbs=$(calc "$bytes / 1e6 / $cp_s")
cp_sync_mbs=$(calc "$bytes / 1e6 / $cp_sync_s")
echo "| move $(calc "$bytes / 1e6") MB: bytes from the server | $fetched | | | 0 |"
echo "| move: MB/s vs cp -r | $ours_mbs | $cp_mbs | $(calc "$ours_mbs / $cp_mbs") | >= 0.9 |"
echo "| move: MB/s vs cp -r + sync | $ours_mbs | $cp_sync_mbs | $(calc "$ours_mbs / $cp_sync_mbs") | >= 0.9 |"
