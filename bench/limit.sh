#!/usr/bin/env bash
# The download speed limit over nginx on loopback TLS, 12 connections (the launcher's
# request slots) on a tree of 24 files of 64 MiB: 30-s runs at 5 and 50 MB/s (MB as the
# panel shows it: 1,048,576 bytes), each reporting its mean rate, its highest 1-s
# window, the longest stall of the interface thread's event loop and its CPU per GB (from
# a run of its own with the launcher's progress reports, every 250 ms, and without the
# stall probe, whose 200 wake-ups a second are the instrument's, not the launcher's);
# a run whose limit goes from 50 to 5 MB/s after 15 s, reporting how long the rate
# took to follow; and the unlimited download of the same tree for the CPU per GB and
# the stall to compare with. Every run pays a fixed cost whatever it moves (process
# start, twelve TLS set-ups, the plan, the flushes at the pause), which a 30-s run at
# 5 MB/s shares with a tenth of the bytes of the whole tree: so the CPU per GB of each
# limit is also compared with an unlimited download of a tree of 24 files holding what
# the limited run moves, the cost of the limit itself. BENCH_SCALE (default 1) scales
# the files' sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
source bench/lib/tls_site.bash
bin="$BUILD_DIR/bin/download_bench"
publish="$BUILD_DIR/bin/cvn-publish"
scale=${BENCH_SCALE:-1}
data=$BENCH_DATA/limit-$scale
seconds=${BENCH_LIMIT_SECONDS:-30}

for tool in nginx openssl; do
  command -v "$tool" >/dev/null || { echo "| limit | skipped: $tool missing (scripts/setup) | | | |"; exit 0; }
done
scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { v = int(n * s); printf "%.0f\n", (v < 1 ? 1 : v) }'; }

mkdir -p "$data"
[ -d "$data/keys" ] || "$publish" keygen --out "$data/keys" >/dev/null
if [ ! -f "$data/ready" ]; then
  rm -rf "$data/src" && mkdir -p "$data/src"
  for ((i = 0; i < 24; i++)); do random_file "$data/src/f$i.bin" "$(scaled $((64 << 20)))"; done
  "$publish" build --game bench --version limit --from "$data/src" --out "$data/root" --key "$data/keys" >/dev/null 2>&1
  touch "$data/ready"
fi
# The tree an unlimited run of what a limited run of MBS moves downloads.
same_bytes_tree() {
  local mbs=$1 tree="$data/same-$1-$seconds"
  if [ ! -f "$tree/ready" ]; then
    rm -rf "$tree" && mkdir -p "$tree/src"
    for ((i = 0; i < 24; i++)); do random_file "$tree/src/f$i.bin" "$(scaled $((mbs * seconds * 1048576 / 24)))"; done
    "$publish" build --game bench --version "same-$mbs-$seconds" --from "$tree/src" --out "$data/root" \
      --key "$data/keys" >/dev/null 2>&1
    rm -rf "$tree/src" && touch "$tree/ready"
  fi
}
for mbs in 5 50; do same_bytes_tree "$mbs"; done
bench_certificates "$data"

port=$((20000 + ($$ + 13) % 20000))
start_site "$data" "$port"
trap 'kill "$SITE_PID" 2>/dev/null || true' EXIT
# site_of VERSION: the download base and manifest of that build of the bench game.
site_of() {
  base="https://127.0.0.1:$port/downloads/bench/$1/files"
  manifest="$data/root/bench/$1/manifest.json"
}
site_of limit
for _ in $(seq 50); do [ -f "$data/nginx/nginx.pid" ] && break; sleep 0.1; done
sleep 0.3
out="$data/out"

# run ARGS...: one download into an empty folder; sets R_CPU (user + system seconds),
# R_BYTES (from the network), R_GAP (longest interface-thread stall, ms) and R_WINDOWS
# (bytes per second of the run, one per line).
run() {
  local report
  report=$(mktemp)
  rm -rf "$out" && sync
  /usr/bin/time -f "%U %S" -o "$report" "$bin" "$manifest" "$base" "$data/ca.pem" "$out" "$@" >"$data/last" 2>"$data/last-err" \
    || { cat "$data/last-err" >&2; rm -f "$report"; return 1; }
  R_CPU=$(awk '{ print $1 + $2 }' "$report")
  rm -f "$report"
  R_BYTES=$(awk '{ for (i = 1; i < NF; i++) if ($i == "bytes") print $(i + 1) }' "$data/last")
  R_GAP=$(awk '{ for (i = 1; i < NF; i++) if ($i == "ui_gap_ms") print $(i + 1) }' "$data/last")
  R_WINDOWS=$(awk '{ for (i = 1; i < NF; i++) if ($i == "windows") print $(i + 1) }' "$data/last" | tr ',' '\n')
}

# lowest A B: the smaller of two figures, A empty meaning none yet.
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

run --no-stall-probe
free_cpg=$(calc "$R_CPU * 1e9 / $R_BYTES")
run
free_gap=$R_GAP
echo "| limit: unlimited run, CPU s/GB; longest stall ms | $free_cpg | $(calc "$free_gap") | | |"

for mbs in 5 50; do
  limit=$((mbs * 1048576))
  # The CPU as the launcher pays it (progress every 250 ms), then the same run with
  # progress every 10 ms for the rate of each second and the stall.
  # The limited run and the unlimited run of the same bytes take turns
  # BENCH_LIMIT_RUNS times (default 3) and the best of each counts, since the machine's
  # write-back moves single runs by a third.
  cpg="" same_cpg=""
  for ((r = 0; r < ${BENCH_LIMIT_RUNS:-3}; r++)); do
    site_of limit
    run --limit "$mbs" --seconds "$seconds" --no-stall-probe
    cpg=$(lowest "$cpg" "$(calc "$R_CPU * 1e9 / $R_BYTES")")
    site_of "same-$mbs-$seconds"
    run --no-stall-probe
    same_cpg=$(lowest "$same_cpg" "$(calc "$R_CPU * 1e9 / $R_BYTES")")
  done
  site_of limit
  run --limit "$mbs" --seconds "$seconds" --windows
  mean=$(calc "$R_BYTES / $seconds / 1048576")
  highest=$(echo "$R_WINDOWS" | awk -v l="$limit" 'NR <= '"$seconds"' { if ($1 > m) m = $1 } END { printf "%.1f", m * 100 / l }')
  echo "| limit $mbs MB/s: mean MB/s over $seconds s | $mean | $mbs | $(calc "$mean / $mbs") | within 3 % |"
  echo "| limit $mbs MB/s: highest 1-s window, % of the limit | $highest | | | <= 115 |"
  echo "| limit $mbs MB/s: CPU s/GB vs unlimited, same bytes | $cpg | $same_cpg | $(calc "$cpg / $same_cpg") | <= 1.10 |"
  echo "| limit $mbs MB/s: CPU s/GB vs unlimited, whole tree | $cpg | $free_cpg | $(calc "$cpg / $free_cpg") | |"
  echo "| limit $mbs MB/s: longest interface-thread stall, ms | $(calc "$R_GAP") | $(calc "$free_gap") | | unchanged |"
done

# From 50 to 5 MB/s after 15 s: the seconds after the change until a window keeps to 115 %.
run --limit 50 --change-limit-at 15 5 --seconds 20 --windows
follow=$(echo "$R_WINDOWS" | awk -v l=$((5 * 1048576)) 'NR > 15 && !found { n++; if ($1 <= l * 1.15) { found = 1; print n - 1 } }')
echo "| limit 50 -> 5 MB/s after 15 s: whole seconds until the rate follows | ${follow:-never} | | | <= 1 |"
rm -rf "$out"
