#!/usr/bin/env bash
# Memory of one cvn-service instance under a long steady load: 64 clients behind nginx
# (the configuration of docs/SERVICE.md), a quarter each reading the catalogue, reading
# a manifest (signed), asking for a session (signed) and polling the queue of a full
# game (signed), for BENCH_MEMORY_SECONDS (default 300), on SQLite and then on
# PostgreSQL. The instance's resident memory is sampled every 10 s; the rows give it at
# the end of the first minute (the warm-up: pools, caches and threads' arenas fill), at
# the end, and its growth per minute between the two (BENCH_MEMORY_SAMPLES=FOLDER keeps
# the samples, "<second> <kB>" a line). Flat is taken as < 1 MB/min
# after the warm-up: a leak of a few hundred bytes per request grows faster.
# Rows: | benchmark | ours | peer | ratio | goal |
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build/bench}
seconds=${BENCH_MEMORY_SECONDS:-300}
warmup=$((seconds < 120 ? seconds / 2 : 60))
clients=64
source "$(dirname "$0")/lib/service_deployment.bash"
start_postgres

# run_mix NAME DATA ADMIN_ARGS...: the mixed load against the instance pids[-2] behind
# nginx; sets rss_warm_NAME and rss_end_NAME (kB).
run_mix() {
  local name=$1 data=$2 instance=${pids[-2]} quarter=$((clients / 4)) kind game prefix
  shift 2
  "$service" admin --data "$data" "$@" capacity skyreach 0 >/dev/null
  local loads=() outputs=() i=0
  for kind in catalogue manifest session queue; do
    game=emberfall; [ "$kind" = queue ] && game=skyreach
    "$load" --base "$nginx_base" --ca "$data/ca.pem" --kind "$kind" --game "$game" --clients "$quarter" \
      --seconds "$seconds" --email-prefix "bench$i-" >"$work/$name-$kind.out" &
    loads+=($!); outputs+=("$work/$name-$kind.out"); i=$((i + 1))
  done
  local started=$SECONDS samples="$work/$name-rss"
  : >"$samples"
  while [ $((SECONDS - started)) -lt "$seconds" ]; do
    sleep 10
    echo "$((SECONDS - started)) $(rss_kb "$instance")" >>"$samples"
  done
  for pid in "${loads[@]}"; do wait "$pid"; done
  local rate=0 rps failed
  for out in "${outputs[@]}"; do
    read -r rps _ failed <"$out"
    [ "$failed" = 0 ] || echo "service_memory: $name $(basename "$out" .out): $failed requests failed" >&2
    rate=$((rate + rps))
  done
  printf -v "rate_$name" '%s' "$rate"
  printf -v "rss_warm_$name" '%s' "$(awk -v w="$warmup" '$1 >= w {print $2; exit}' "$samples")"
  printf -v "rss_end_$name" '%s' "$(rss_kb "$instance")"
  printf -v "span_$name" '%s' "$(awk -v w="$warmup" '$1 >= w && !at {at = $1} END {print $1 - at}' "$samples")"
  [ -z "${BENCH_MEMORY_SAMPLES:-}" ] || cp "$samples" "$BENCH_MEMORY_SAMPLES/$name-rss"
}

# add_mix_accounts DATA ADMIN_ARGS...: bench<q>-<n>@example.com, one account per client
# of each quarter.
add_mix_accounts() {
  local data=$1 q n
  shift
  for q in 0 1 2 3; do
    for n in $(seq 0 $((clients / 4 - 1))); do
      echo bench-password-1 | "$service" admin --data "$data" "$@" add-account --email "bench$q-$n@example.com" \
        --name "Bench $q-$n" >/dev/null
    done
  done
}

start_instance sqlite "$work/sqlite"
add_mix_accounts "$work/sqlite"
start_nginx "$work/sqlite" "$(port_of "$work/sqlite")"
run_mix sqlite "$work/sqlite"
stop_nginx

createdb memory
start_instance pg "$work/pg-a" --database "$(url memory)"
add_mix_accounts "$work/pg-a" --database "$(url memory)"
start_nginx "$work/pg-a" "$(port_of "$work/pg-a")"
run_mix pg "$work/pg-a" --database "$(url memory)"
stop_nginx

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$5"; }
for name in sqlite pg; do
  label=SQLite; [ "$name" = pg ] && label=PostgreSQL
  warm="rss_warm_$name"; end="rss_end_$name"; span="span_$name"; rate="rate_$name"
  per_minute=$(echo "(${!end} - ${!warm}) / 1024 / (${!span} / 60)" | bc -l)
  row "memory: instance under ${seconds} s of mixed load (${!rate} requests/s), $label: at the end vs after ${warmup} s" \
    "$(printf '%.1f MB, %+.2f MB/min' "$(echo "${!end} / 1024" | bc -l)" "$per_minute")" \
    "$(printf '%.1f MB' "$(echo "${!warm} / 1024" | bc -l)")" "$(printf '%.2f' "$(echo "${!warm} / ${!end}" | bc -l)")" \
    "flat (< 1 MB/min after warm-up)"
done
