#!/usr/bin/env bash
# Planning a tree of 100,000 unchanged, recorded files: the record check trusts every
# recorded hash whose file stamp is unchanged. Peer: hashing the same tree with a
# 2-worker OpenSSL SHA-256 pipeline (what planning would cost without the record).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
bin="$BUILD_DIR/bin/install_bench"
data=$BENCH_DATA/plan-tree
runs=$BENCH_RUNS

if [ ! -f "$data/ready" ]; then
  rm -rf "$data" && mkdir -p "$data/tree"
  python3 - "$data/tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, f"dir{d:03}")
    os.mkdir(folder)
    for i in range(1000):
        with open(os.path.join(folder, f"asset{i:04}.npk"), "wb") as f:
            f.write(os.urandom(512 + (i * 37) % 3584))
PY
  "$bin" describe "$data/tree" "$data/manifest.json" "$data/record.json" >/dev/null
  touch "$data/ready"
fi

find "$data/tree" -type f >/dev/null # directory cache
best=
for ((i = 0; i < runs; i++)); do
  line=$("$bin" plan "$data/tree" "$data/manifest.json" "$data/record.json")
  seconds=$(echo "$line" | awk '{ print $2 }')
  if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
done
measure "$bin" plan "$data/tree" "$data/manifest.json" "$data/record.json"
ours_kb=$MEASURED_KB
total_s=$MEASURED_SECONDS
best_of "$runs" bash -c "cd '$data/tree' && find . -type f -print0 | xargs -0 -P2 -n 1000 openssl dgst -sha256 >/dev/null"
peer_s=$BEST_SECONDS
rest=$(rest_kb "$bin")

echo "| plan 100,000 unchanged recorded files, s (ours: record check; peer: hashing them, xargs -P2 openssl dgst) | $(calc "$best") | $peer_s | $(calc "$peer_s / $best") | < 1 s and >= 20 |"
echo "| plan: whole run with reading manifest and record, s | $total_s | | | |"
echo "| plan: peak memory above rest, MiB | $(calc "($ours_kb - $rest) / 1024") | | | < 64 |"
