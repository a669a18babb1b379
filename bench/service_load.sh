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
service="$BUILD_DIR/bin/cvn-service"
load="$BUILD_DIR/bin/service_load_bench"
seconds=${BENCH_LOAD_SECONDS:-5}
clients=64
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -n "${pg_bin:-}" ] && as_owner "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# PostgreSQL refuses to run as root: the cluster then belongs to an unprivileged user.
owner=cvn-test-postgres
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi; }
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
if [ "$(id -u)" -eq 0 ] && ! id "$owner" >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
fi
mkdir -p "$work/pg"
[ "$(id -u)" -eq 0 ] && chown "$owner" "$work/pg"
echo bench-password > "$work/pg/password"
chmod 644 "$work/pg/password"
pg_port=$(free_port)
as_owner "$pg_bin/initdb" -D "$work/pg/data" -U cvn --pwfile "$work/pg/password" --auth-host=scram-sha-256 \
  --auth-local=trust --no-sync -E UTF8 --locale=C >/dev/null
as_owner "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
  -o "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c max_connections=50" start >/dev/null
export PGPASSWORD=bench-password
url() { echo "postgresql://cvn@127.0.0.1:$pg_port/$1"; }
createdb() { as_owner "$pg_bin/psql" -h "$work/pg" -p "$pg_port" -U cvn -d postgres -qc "CREATE DATABASE $1" >/dev/null; }

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# start_instance NAME DATA [--database URL]: starts an instance, waits for service.json.
start_instance() {
  local data=$2; shift 2
  "$service" --data "$data" --demo --quiet "$@" >"$data.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 500); do [ -f "$data/service.json" ] && return 0; sleep 0.02; done
  echo "service_load: $data did not start" >&2; cat "$data.log" >&2; return 1
}
port_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["serviceBase"].rsplit(":",1)[1])' "$1/service.json"; }

# start_nginx DATA PORT...: nginx with the documented configuration in front of the ports.
nginx_pid=
start_nginx() {
  local data=$1 first=$2 second=${3:-}
  local dir="$work/nginx" port
  port=$(free_port)
  rm -rf "$dir"; mkdir -p "$dir/temp" "$dir/root"
  curl -s --cacert "$data/ca.pem" "https://127.0.0.1:$first/v1/catalogue" > "$dir/root/catalogue.json"
  awk '/^```nginx$/ {inside=1; next} inside && /^```$/ {exit} inside {print}' docs/SERVICE.md \
    | sed -e "s|127.0.0.1:8443|127.0.0.1:$port|" -e "s|/path/server.pem|$data/server.pem|" \
          -e "s|/path/server.key|$data/server.key|" -e "s|/path/ca.pem|$data/ca.pem|" -e "s|/srv/ROOT/|$dir/root/|" \
          -e "s|127.0.0.1:8001|127.0.0.1:$first|" \
          -e "$( [ -n "$second" ] && echo "s|127.0.0.1:8002|127.0.0.1:$second|" || echo '/127.0.0.1:8002/d')" \
          -e "s|^http {|http {\n    access_log off; client_body_temp_path temp/body; proxy_temp_path temp/proxy;\n    fastcgi_temp_path temp/fastcgi; uwsgi_temp_path temp/uwsgi; scgi_temp_path temp/scgi;|" \
    > "$dir/nginx.conf"
  /usr/sbin/nginx -p "$dir/" -c "$dir/nginx.conf" -e error.log -g "daemon off; pid nginx.pid; user $(id -un);" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  for _ in $(seq 1 250); do curl -s -o /dev/null --cacert "$data/ca.pem" "https://127.0.0.1:$port/" && break; sleep 0.02; done
  nginx_base="https://127.0.0.1:$port"
}
stop_nginx() { kill -QUIT "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; }

# add_accounts DATA [--database URL]: bench0..63@example.com.
add_accounts() {
  local data=$1; shift
  for i in $(seq 0 $((clients - 1))); do
    echo bench-password-1 | "$service" admin --data "$data" "$@" add-account --email "bench$i@example.com" \
      --name "Bench $i" >/dev/null
  done
}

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
row "load: instance memory after its runs vs before, SQLite" "${rss_after_sqlite} kB" "${rss_before_sqlite} kB" \
  "$(ratio "$rss_before_sqlite" "$rss_after_sqlite")" "flat (>= 0.9)"
row "load: instance memory after its runs vs before, PostgreSQL" "${rss_after_pg} kB" "${rss_before_pg} kB" \
  "$(ratio "$rss_before_pg" "$rss_after_pg")" "flat (>= 0.9)"
