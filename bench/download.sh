#!/usr/bin/env bash
# One download run of a published build from nginx over loopback TLS into an empty
# folder, on three trees (one 2 GiB file; 2,000 files of 256 KiB; 40 files of 50 MiB),
# beside curl (parallel, then sync) and aria2c -x12 (then sync) on the same tree and
# server. BENCH_SCALE (default 1) shrinks the trees: the large files' sizes and the
# small files' count are multiplied by it. Besides speed, CPU and memory, each tree
# reports the longest stall of the interface thread's event loop during our run. The three
# take turns BENCH_DOWNLOAD_RUNS times (default 3); the best of each counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
source bench/lib/tls_site.bash
bin="$BUILD_DIR/bin/download_bench"
publish="$BUILD_DIR/bin/cvn-publish"
scale=${BENCH_SCALE:-1}
data=$BENCH_DATA/download-$scale

for tool in nginx curl aria2c openssl; do
  command -v "$tool" >/dev/null || { echo "| download | skipped: $tool missing (scripts/setup) | | | |"; exit 0; }
done

scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { v = int(n * s); printf "%.0f\n", (v < 1 ? 1 : v) }'; }

# tree NAME COUNT BYTES: COUNT files of BYTES each, published as game "bench" version NAME.
tree() {
  local name=$1 count=$2 bytes=$3
  [ -f "$data/ready-$name" ] && return 0
  rm -rf "$data/src-$name" && mkdir -p "$data/src-$name"
  for ((i = 0; i < count; i++)); do random_file "$data/src-$name/f$i.bin" "$bytes"; done
  "$publish" build --game bench --version "$name" --from "$data/src-$name" --out "$data/root" --key "$data/keys" >/dev/null 2>&1
  touch "$data/ready-$name"
}

mkdir -p "$data"
[ -d "$data/keys" ] || "$publish" keygen --out "$data/keys" >/dev/null
bench_certificates "$data"
tree one 1 "$(scaled $((2 << 30)))"
tree many "$(scaled 2000)" $((256 << 10))
tree forty 40 "$(scaled $((50 << 20)))"
printf '{"slug":"bench","version":"rest","totalBytes":0,"stateRules":1,"files":[],"removed":[]}' >"$data/rest.json"

# The documented nginx site, in the foreground in one process, its files in $data.
port=$((20000 + $$ % 20000))
start_site "$data" "$port"
trap 'kill "$SITE_PID" 2>/dev/null || true' EXIT
base="https://127.0.0.1:$port/downloads/bench"
for _ in $(seq 50); do curl -sf --cacert "$data/ca.pem" -o /dev/null "$base/one/manifest.json" && break; sleep 0.1; done

# timed CMD...: runs CMD under /usr/bin/time -v; sets T_WALL, T_CPU (user + system) and T_KB;
# CMD's output stays in $data/last-stdout.
timed() {
  local report
  report=$(mktemp)
  /usr/bin/time -v -o "$report" "$@" >"$data/last-stdout" 2>"$data/last-stderr" || { cat "$data/last-stderr" >&2; rm -f "$report"; return 1; }
  T_WALL=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$report")
  T_CPU=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { print u + s }' "$report")
  T_KB=$(awk -F': ' '/Maximum resident/ { print $2 }' "$report")
  rm -f "$report"
}

timed "$bin" "$data/rest.json" "$base/rest/files" "$data/ca.pem" "$data/out-rest"
rest_kb=$T_KB

out="$data/out"
runs=${BENCH_DOWNLOAD_RUNS:-3}
# keep_best PREFIX: after a timed run, keeps the fastest wall time, the smallest CPU time
# and the largest peak memory seen so far under PREFIX_s, PREFIX_cpu and PREFIX_kb.
keep_best() {
  local s="${1}_s" cpu="${1}_cpu" kb="${1}_kb"
  if [ -z "${!s}" ] || awk -v a="$T_WALL" -v b="${!s}" 'BEGIN { exit !(a < b) }'; then printf -v "$s" %s "$T_WALL"; fi
  if [ -z "${!cpu}" ] || awk -v a="$T_CPU" -v b="${!cpu}" 'BEGIN { exit !(a < b) }'; then printf -v "$cpu" %s "$T_CPU"; fi
  if [ -z "${!kb}" ] || [ "$T_KB" -gt "${!kb}" ]; then printf -v "$kb" %s "$T_KB"; fi
}
for name in one many forty; do
  manifest="$data/root/bench/$name/manifest.json"
  bytes=$(du -sb "$data/src-$name" | awk '{ print $1 }')
  (cd "$data/src-$name" && find . -type f -printf '%P\n' | sort) >"$data/list-$name"
  awk -v b="$base/$name/files" -v o="$out" '{ print "url = \"" b "/" $0 "\"\noutput = \"" o "/" $0 "\"" }' \
    "$data/list-$name" >"$data/curl-$name.cfg"
  awk -v b="$base/$name/files" '{ print b "/" $0 "\n  out=" $0 }' "$data/list-$name" >"$data/aria-$name.txt"

  # The three take turns, each starting from an empty, flushed folder; the best of each counts.
  ours_s= ours_cpu= ours_kb= curl_s= curl_cpu= curl_kb= aria_s= aria_cpu= aria_kb= ui_gap=
  for ((run = 0; run < runs; run++)); do
    rm -rf "$out" && sync
    timed "$bin" "$manifest" "$base/$name/files" "$data/ca.pem" "$out"
    keep_best ours
    gap=$(awk '{ for (i = 1; i < NF; i++) if ($i == "ui_gap_ms") print $(i + 1) }' "$data/last-stdout")
    if [ -z "$ui_gap" ] || awk -v a="$gap" -v b="$ui_gap" 'BEGIN { exit !(a > b) }'; then ui_gap=$gap; fi
    cmp -s "$out/f0.bin" "$data/src-$name/f0.bin" || { echo "| download $name | wrong bytes | | | |"; exit 1; }

    rm -rf "$out" && mkdir -p "$out" && sync
    timed bash -c "curl -sf --parallel --parallel-max 12 --cacert '$data/ca.pem' -K '$data/curl-$name.cfg' && sync"
    keep_best curl

    rm -rf "$out" && mkdir -p "$out" && sync
    timed bash -c "aria2c -q -x12 -s12 -j12 --ca-certificate='$data/ca.pem' --file-allocation=none -d '$out' -i '$data/aria-$name.txt' && sync"
    keep_best aria
  done

  ours_mbs=$(calc "$bytes / 1e6 / $ours_s")
  curl_mbs=$(calc "$bytes / 1e6 / $curl_s")
  aria_mbs=$(calc "$bytes / 1e6 / $aria_s")
  echo "| download $name: MB/s vs curl + sync | $ours_mbs | $curl_mbs | $(calc "$ours_mbs / $curl_mbs") | >= 1.0 |"
  echo "| download $name: MB/s vs aria2c -x12 | $ours_mbs | $aria_mbs | $(calc "$ours_mbs / $aria_mbs") | >= 1.3 |"
  ours_cpg=$(calc "$ours_cpu * 1e9 / $bytes")
  curl_cpg=$(calc "$curl_cpu * 1e9 / $bytes")
  echo "| download $name: CPU s/GB vs curl | $ours_cpg | $curl_cpg | $(calc "$curl_cpg / ($ours_cpg + 0.0001)") | <= curl + 0.7 |"
  echo "| download $name: longest interface-thread stall, ms | $(calc "$ui_gap") | | | <= 50 |"
  echo "| download $name: peak MiB above rest (curl's peak) | $(calc "($ours_kb - $rest_kb) / 1024") | $(calc "$curl_kb / 1024") | | <= 64 |"
done
