#!/usr/bin/env bash
# The download speed limit over nginx on loopback TLS, 12 connections (the launcher's
# request slots) on a tree of 24 files of 64 MiB: 30-s runs at 5 and 50 MB/s (MB as the
# panel shows it: 1,048,576 bytes), each reporting its mean rate, its highest 1-s
# window, the longest stall of the interface thread's event loop and its CPU per GB;
# a run whose limit goes from 50 to 5 MB/s after 15 s, reporting how long the rate
# took to follow; and the unlimited download of the same tree for the CPU per GB and
# the stall to compare with. BENCH_SCALE (default 1) scales the files' sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/measure.bash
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
if [ ! -f "$data/server.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=bench CA" -keyout "$data/ca.key" -out "$data/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$data/server.key" -out "$data/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$data/ext.cnf"
  openssl x509 -req -in "$data/server.csr" -CA "$data/ca.pem" -CAkey "$data/ca.key" -CAcreateserial -days 30 \
    -extfile "$data/ext.cnf" -out "$data/server.pem" 2>/dev/null
fi

port=$((20000 + ($$ + 13) % 20000))
mkdir -p "$data/nginx/temp"
cat >"$data/nginx/nginx.conf" <<CONF
daemon off; master_process off; pid nginx.pid; lock_file nginx.lock;
error_log error.log;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path temp/body; proxy_temp_path temp/proxy; fastcgi_temp_path temp/fastcgi;
    uwsgi_temp_path temp/uwsgi; scgi_temp_path temp/scgi;
    sendfile on;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate     $data/server.pem;
        ssl_certificate_key $data/server.key;
        location /downloads/ {
            alias $data/root/;
            types { }
            default_type application/octet-stream;
        }
    }
}
CONF
nginx -p "$data/nginx" -c "$data/nginx/nginx.conf" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true' EXIT
base="https://127.0.0.1:$port/downloads/bench/limit/files"
manifest="$data/root/bench/limit/manifest.json"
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

run
free_cpg=$(calc "$R_CPU * 1e9 / $R_BYTES")
free_gap=$R_GAP
echo "| limit: unlimited run, CPU s/GB; longest stall ms | $free_cpg | $(calc "$free_gap") | | |"

for mbs in 5 50; do
  limit=$((mbs * 1048576))
  run --limit "$mbs" --seconds "$seconds"
  mean=$(calc "$R_BYTES / $seconds / 1048576")
  highest=$(echo "$R_WINDOWS" | awk -v l="$limit" 'NR <= '"$seconds"' { if ($1 > m) m = $1 } END { printf "%.1f", m * 100 / l }')
  cpg=$(calc "$R_CPU * 1e9 / $R_BYTES")
  echo "| limit $mbs MB/s: mean MB/s over $seconds s | $mean | $mbs | $(calc "$mean / $mbs") | within 3 % |"
  echo "| limit $mbs MB/s: highest 1-s window, % of the limit | $highest | | | <= 115 |"
  echo "| limit $mbs MB/s: CPU s/GB vs unlimited | $cpg | $free_cpg | $(calc "$cpg / $free_cpg") | <= 1.10 |"
  echo "| limit $mbs MB/s: longest interface-thread stall, ms | $(calc "$R_GAP") | $(calc "$free_gap") | | unchanged |"
done

# From 50 to 5 MB/s after 15 s: the seconds after the change until a window keeps to 115 %.
run --limit 50 --change-limit-at 15 5 --seconds 20
follow=$(echo "$R_WINDOWS" | awk -v l=$((5 * 1048576)) 'NR > 15 && !found { n++; if ($1 <= l * 1.15) { found = 1; print n - 1 } }')
echo "| limit 50 -> 5 MB/s after 15 s: whole seconds until the rate follows | ${follow:-never} | | | <= 1 |"
rm -rf "$out"
