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
# the limited run moves, the cost of the limit itself; and with an unlimited download
# of the tree that the server sends at the limit, the same bytes arriving at the same
# pace. BENCH_SCALE (default 1) scales the files' sizes.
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
# The same tree sent by the server at each limit, shared by the 12 requests at a time.
SITE_PACED="paced-5=$((5 * 1048576 / 12)) paced-50=$((50 * 1048576 / 12))" start_site "$data" "$port"
trap 'kill "$SITE_PID" 2>/dev/null || true' EXIT
# site_of VERSION [LOCATION]: the download base (below /downloads/, or LOCATION) and
# manifest of that build of the bench game.
site_of() {
  base="https://127.0.0.1:$port/${2:-downloads}/bench/$1/files"
  manifest="$data/root/bench/$1/manifest.json"
}
site_of limit
for _ in $(seq 50); do [ -f "$data/nginx/nginx.pid" ] && break; sleep 0.1; done
sleep 0.3
out="$data/out"

# run ARGS...: one download into an empty folder; sets R_CPU (the process's CPU seconds,
# as the driver reads them), R_BYTES (from the network), R_GAP (longest interface-thread
# stall, ms) and R_WINDOWS (bytes per second of the run, one per line).
run() {
  rm -rf "$out"
  "$bin" "$manifest" "$base" "$data/ca.pem" "$out" "$@" >"$data/last" 2>"$data/last-err" \
    || { cat "$data/last-err" >&2; return 1; }
  R_CPU=$(field cpu_s)
  R_BYTES=$(field bytes)
  R_GAP=$(field ui_gap_ms)
  R_WINDOWS=$(field windows | tr ',' '\n')
}
# field NAME: the value after NAME in the driver's last report.
field() { awk -v name="$1" '{ for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }' "$data/last"; }

# per_gb: the last run's CPU seconds per GB, four decimals (the ratios are read from these).
per_gb() { awk -v cpu="$R_CPU" -v bytes="$R_BYTES" 'BEGIN { printf "%.4f", cpu * 1e9 / bytes }'; }

# spread: "lowest-highest" of the numbers on standard input, one per line.
spread() { sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low, high }'; }

# median: the middle of the numbers on standard input, one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run --no-stall-probe
free_cpg=$(calc "$(per_gb)")
run
free_gap=$R_GAP
echo "| limit: unlimited run, CPU s/GB; longest stall ms | $free_cpg | $(calc "$free_gap") | | |"

for mbs in 5 50; do
  limit=$((mbs * 1048576))
  # The CPU as the launcher pays it (progress every 250 ms), then the same run with
  # progress every 10 ms for the rate of each second and the stall.
  # The limited run, the unlimited run of the same bytes and the server-paced run (below)
  # make a round; BENCH_LIMIT_RUNS rounds (default 7), their order reversed every other
  # round. The goal reads the median of the rounds' ratios of the first two; each run's
  # median CPU per GB is printed beside it.
  # On a shared virtual machine one run's CPU moves by 15 % with what the host has done
  # to the guest's free memory (the page cache's new pages cost more or less to hand
  # out): the two runs of a round see much the same state, and the median leaves out the
  # rounds where it changed between them. The lowest of each side would not do: a run
  # of 0.3 s scatters further than one of 30 s, so its lowest is lower, and the
  # difference would read as a cost of the limit.
  # The third run of each round downloads the same tree without a limit from a location
  # where the server sends at the limit (nginx's limit_rate, the limit shared by the 12
  # requests): the same bytes arriving at the same pace, so that what the limit's own
  # machinery costs (the budget, the paused transfers) is told apart from what slow
  # arrival costs on any machine (a wake-up per piece, on cold caches).
  cpgs="" same_cpgs="" paced_cpgs="" ratios="" paced_ratios=""
  for ((r = 0; r < ${BENCH_LIMIT_RUNS:-7}; r++)); do
    for side in $(if ((r % 2)); then echo same paced limited; else echo limited paced same; fi); do
      case $side in
      limited)
        site_of limit
        run --limit "$mbs" --seconds "$seconds" --no-stall-probe
        cpg=$(per_gb) ;;
      same)
        site_of "same-$mbs-$seconds"
        run --no-stall-probe
        same_cpg=$(per_gb) ;;
      paced)
        site_of limit "paced-$mbs"
        run --seconds "$seconds" --no-stall-probe
        paced_cpg=$(per_gb) ;;
      esac
    done
    cpgs+="$cpg"$'\n' same_cpgs+="$same_cpg"$'\n' paced_cpgs+="$paced_cpg"$'\n'
    ratios+="$(awk -v a="$cpg" -v b="$same_cpg" 'BEGIN { printf "%.4f", a / b }')"$'\n'
    paced_ratios+="$(awk -v a="$cpg" -v b="$paced_cpg" 'BEGIN { printf "%.4f", a / b }')"$'\n'
  done
  cpg=$(printf %s "$cpgs" | median)
  same_cpg=$(printf %s "$same_cpgs" | median)
  paced_cpg=$(printf %s "$paced_cpgs" | median)
  ratio=$(printf %s "$ratios" | median)
  paced_ratio=$(printf %s "$paced_ratios" | median)
  site_of limit
  run --limit "$mbs" --seconds "$seconds" --windows
  mean=$(calc "$R_BYTES / $seconds / 1048576")
  highest=$(echo "$R_WINDOWS" | awk -v l="$limit" 'NR <= '"$seconds"' { if ($1 > m) m = $1 } END { printf "%.1f", m * 100 / l }')
  echo "| limit $mbs MB/s: mean MB/s over $seconds s | $mean | $mbs | $(calc "$mean / $mbs") | within 3 % |"
  echo "| limit $mbs MB/s: highest 1-s window, % of the limit | $highest | | | <= 115 |"
  echo "| limit $mbs MB/s: CPU s/GB vs unlimited, same bytes (medians; ratio: of the rounds') | $(calc "$cpg") | $(calc "$same_cpg") | $(calc "$ratio") | <= 1.10 |"
  echo "| limit $mbs MB/s: the rounds' ratios, lowest-highest | $(printf %s "$ratios" | spread) | | | |"
  echo "| limit $mbs MB/s: CPU s/GB vs the same bytes sent at the limit by the server (medians; ratio: of the rounds') | $(calc "$cpg") | $(calc "$paced_cpg") | $(calc "$paced_ratio") | |"
  echo "| limit $mbs MB/s: the rounds' ratios to the server-paced run, lowest-highest | $(printf %s "$paced_ratios" | spread) | | | |"
  echo "| limit $mbs MB/s: CPU s/GB vs unlimited, whole tree | $(calc "$cpg") | $free_cpg | $(calc "$cpg / $free_cpg") | |"
  echo "| limit $mbs MB/s: longest interface-thread stall, ms | $(calc "$R_GAP") | $(calc "$free_gap") | | unchanged |"
done

# From 50 to 5 MB/s after 15 s: the seconds after the change until a window keeps to 115 %.
run --limit 50 --change-limit-at 15 5 --seconds 20 --windows
follow=$(echo "$R_WINDOWS" | awk -v l=$((5 * 1048576)) 'NR > 15 && !found { n++; if ($1 <= l * 1.15) { found = 1; print n - 1 } }')
echo "| limit 50 -> 5 MB/s after 15 s: whole seconds until the rate follows | ${follow:-never} | | | <= 1 |"
rm -rf "$out"
