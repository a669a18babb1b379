#!/usr/bin/env bash
# Hashing a game tree: `cvn-publish build` (SHA-256 and block lists, a worker per core)
# against sha256sum (one process) and a 2-worker OpenSSL pipeline over the same files.
# The timed build names an identical previous build, so it copies nothing: what is
# measured is reading and hashing. Files are read once beforehand so every run meets
# a warm page cache. Rows: | benchmark | ours | peer | ratio (peer/ours) | goal |
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build/bench}
publish="$BUILD_DIR/bin/cvn-publish"
megabytes=${BENCH_PUBLISH_MB:-512}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Four large packs (most of the bytes) and many small files, as a game has.
mkdir -p "$work/src/data" "$work/src/assets"
pack_mb=$((megabytes * 7 / 8 / 4))
for i in 1 2 3 4; do
  head -c $((pack_mb * 1024 * 1024)) /dev/urandom > "$work/src/data/pack$i.npk"
done
small_count=$((megabytes * 1024 / 8 / 128))
for i in $(seq 1 "$small_count"); do head -c 131072 /dev/urandom > "$work/src/assets/a$i.dds"; done
"$publish" keygen --out "$work/keys" >/dev/null
"$publish" build --game bench --version 1 --from "$work/src" --out "$work/root" --key "$work/keys" >/dev/null 2>&1
cat "$work"/src/data/* "$work"/src/assets/* > /dev/null

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
ours=$(seconds "$publish" build --game bench --version 2 --from "$work/src" --out "$work/root" --key "$work/keys" \
        --previous "$work/root/bench/1")
single=$(seconds bash -c "cd '$work/src' && find . -type f -print0 | xargs -0 sha256sum")
pair=$(seconds bash -c "cd '$work/src' && find . -type f -print0 | xargs -0 -P2 -n 64 openssl dgst -sha256")

row() { printf '| %s | %.2f s | %.2f s | %.2f | %s |\n' "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)" "$4"; }
row "publish hash ${megabytes} MB vs sha256sum" "$ours" "$single" ">= 1 (all cores, block lists included)"
row "publish hash ${megabytes} MB vs 2-worker openssl" "$ours" "$pair" ">= 0.9 (same work plus block lists)"
