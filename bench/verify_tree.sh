#!/usr/bin/env bash
# Verifying an intact tree from disk: the record check without a record hashes every
# file of a 2 GiB tree of mixed file sizes. Peer: a 2-worker OpenSSL SHA-256 pipeline
# over the same files. Both read from the page cache (warmed first).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
bin="$BUILD_DIR/bin/install_bench"
data=$BENCH_DATA/verify-tree
runs=$BENCH_RUNS

if [ ! -f "$data/ready" ]; then
  rm -rf "$data" && mkdir -p "$data/tree/big" "$data/tree/medium" "$data/tree/small" "$data/tree/tiny"
  for i in 1 2 3; do random_file "$data/tree/big/pack$i.npk" $((384 << 20)); done
  for i in $(seq 1 24); do random_file "$data/tree/medium/asset$i.npk" $((16 << 20)); done
  for i in $(seq 1 384); do random_file "$data/tree/small/texture$i.dds" $((1 << 20)); done
  python3 - "$data/tree/tiny" <<'PY'
import os, sys
for i in range(4096):
    with open(os.path.join(sys.argv[1], f"script{i}.pyd"), "wb") as f:
        f.write(os.urandom(16384))
PY
  "$bin" describe "$data/tree" "$data/manifest.json" "$data/record.json" >/dev/null
  touch "$data/ready"
fi

bytes=$(du -sb "$data/tree" | cut -f1)
cat $(find "$data/tree" -type f) >/dev/null # page cache
best_of "$runs" "$bin" verify "$data/tree" "$data/manifest.json"
ours_s=$BEST_SECONDS
ours_kb=$BEST_KB
best_of "$runs" bash -c "cd '$data/tree' && find . -type f -print0 | xargs -0 -P2 -n 64 openssl dgst -sha256 >/dev/null"
peer_s=$BEST_SECONDS
rest=$(rest_kb "$bin")

ours_rate=$(calc "$bytes / 1048576 / $ours_s")
peer_rate=$(calc "$bytes / 1048576 / $peer_s")
echo "| verify an intact 2 GiB tree, MiB/s (ours: record check, 2 hash threads; peer: xargs -P2 openssl dgst) | $ours_rate | $peer_rate | $(calc "$ours_rate / $peer_rate") | >= 0.9 |"
echo "| verify: peak memory above rest, MiB | $(calc "($ours_kb - $rest) / 1024") | | | < 64 |"
