#!/usr/bin/env bash
# Load on cvn-service at 64 concurrent clients, each on one kept-alive TLS connection to
# nginx in front (the configuration of docs/SERVICE.md): catalogue reads, signed
# manifest reads, signed session requests and signed queue polls per second with their
# 99th-percentile latency, on SQLite with one instance and on PostgreSQL with one and
# two instances; the ceiling is nginx serving a static file of the catalogue's size
# over the same TLS. Also the resident memory of an instance before and after its runs.
# Rows: | benchmark | ours | peer | ratio | goal |
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build/bench}
seconds=${BENCH_LOAD_SECONDS:-5}
clients=64
source "$(dirname "$0")/lib/service_deployment.bash"
start_postgres

# measure NAME DATA KIND...: one load run; sets rps_NAME_KIND and p99_NAME_KIND.
measure() {
  local name=$1 ca=$2 kind=$3 out
  out=$("$load" --base "$nginx_base" --ca "$ca" --kind "$kind" --clients "$clients" --seconds "$seconds" \
        --path "${4:-/v1/catalogue}")
  read -r rps p99 failed <<<"$out"
  [ "$failed" = 0 ] || echo "service_load: $name $kind: $failed requests failed" >&2
  printf -v "rps_${name}_$kind" '%s' "$rps"
  printf -v "p99_${name}_$kind" '%s' "$p99"
}

# run_config NAME DATA ADMIN_ARGS...: the four kinds against the running instances.
run_config() {
  local name=$1 data=$2; shift 2
  for kind in catalogue manifest session; do measure "$name" "$data/ca.pem" "$kind"; done
  "$service" admin --data "$data" "$@" capacity emberfall 0 >/dev/null
  measure "$name" "$data/ca.pem" queue
}

# SQLite, one instance.
start_instance sqlite "$work/sqlite"
add_accounts "$work/sqlite"
start_nginx "$work/sqlite" "$(port_of "$work/sqlite")"
measure static "$work/sqlite/ca.pem" catalogue /downloads/catalogue.json
rss_before_sqlite=$(rss_kb "${pids[0]}")
run_config sqlite "$work/sqlite"
rss_after_sqlite=$(rss_kb "${pids[0]}")
stop_nginx

# PostgreSQL, one instance, then a second one beside it on the same database.
createdb one
start_instance pg1 "$work/pg-a" --database "$(url one)"
add_accounts "$work/pg-a" --database "$(url one)"
start_nginx "$work/pg-a" "$(port_of "$work/pg-a")"
pg_a_pid=${pids[-2]}
rss_before_pg=$(rss_kb "$pg_a_pid")
run_config pg1 "$work/pg-a" --database "$(url one)"
stop_nginx
"$service" admin --data "$work/pg-a" --database "$(url one)" capacity emberfall unlimited >/dev/null
mkdir -p "$work/pg-b"
cp -p "$work/pg-a"/{sealing.key,signing.key,ca.pem,ca.key,publisher.pub} "$work/pg-b/"
cp -rp "$work/pg-a/demo-publisher" "$work/pg-b/"
start_instance pg2 "$work/pg-b" --database "$(url one)" --content "$work/pg-a/content"
start_nginx "$work/pg-a" "$(port_of "$work/pg-a")" "$(port_of "$work/pg-b")"
run_config pg2 "$work/pg-a" --database "$(url one)"
rss_after_pg=$(rss_kb "$pg_a_pid")
stop_nginx

ratio() { echo "$1 / $2" | bc -l; }
row() { printf '| %s | %s | %s | %.2f | %s |\n' "$1" "$2" "$3" "$4" "$5"; }
fig() { local r="rps_$1_$2" p="p99_$1_$2"; printf '%s/s, p99 %s ms' "${!r}" "${!p}"; }
row "load: static file of the catalogue's size via nginx (ceiling)" "$(fig static catalogue)" "" 1 "p99 < 50 ms"
row "load: catalogue, SQLite, 1 instance vs static ceiling" "$(fig sqlite catalogue)" "$(fig static catalogue)" \
  "$(ratio "$rps_sqlite_catalogue" "$rps_static_catalogue")" ">= 0.25, p99 < 50 ms"
for kind in manifest session queue; do
  r="rps_sqlite_$kind"
  row "load: $kind, SQLite, 1 instance" "$(fig sqlite "$kind")" "" 1 "p99 < 50 ms"
done
for kind in catalogue manifest session queue; do
  a="rps_pg1_$kind"; b="rps_sqlite_$kind"
  row "load: $kind, PostgreSQL vs SQLite, 1 instance" "$(fig pg1 "$kind")" "$(fig sqlite "$kind")" \
    "$(ratio "${!a}" "${!b}")" ">= 0.67 (within 1.5x), p99 < 50 ms"
done
for kind in catalogue manifest session queue; do
  a="rps_pg2_$kind"; b="rps_pg1_$kind"
  row "load: $kind, PostgreSQL, 2 instances vs 1" "$(fig pg2 "$kind")" "$(fig pg1 "$kind")" \
    "$(ratio "${!a}" "${!b}")" "p99 < 50 ms"
done
# The first seconds of an instance's life (warm-up: threads, TLS sessions, caches);
# whether it stays flat after them is service_memory.sh's five-minute run.
row "load: instance memory after its first runs vs at start, SQLite" "${rss_after_sqlite} kB" "${rss_before_sqlite} kB" \
  "$(ratio "$rss_before_sqlite" "$rss_after_sqlite")" ""
row "load: instance memory after its first runs vs at start, PostgreSQL" "${rss_after_pg} kB" "${rss_before_pg} kB" \
  "$(ratio "$rss_before_pg" "$rss_after_pg")" ""
