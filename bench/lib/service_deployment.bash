# The deployment the service's load benchmarks run against (sourced): a throw-away
# PostgreSQL cluster, cvn-service instances on SQLite or on that cluster, nginx in front
# of them with the configuration of docs/SERVICE.md, and the accounts the load signs in
# with. The caller sets BUILD_DIR and `clients`; sourcing makes `work`, a throw-away
# folder (mode 755, for the cluster's owner) that everything runs in, and ends the
# deployment and removes it on exit.
service="$BUILD_DIR/bin/cvn-service"
load="$BUILD_DIR/bin/service_load_bench"
pids=()
deployment_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -n "${pg_bin:-}" ] && as_owner "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
work=$(mktemp -d)
chmod 755 "$work"
trap deployment_cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# PostgreSQL refuses to run as root: the cluster then belongs to an unprivileged user.
owner=cvn-test-postgres
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi; }

# start_postgres: the cluster in $work/pg on a free port; sets pg_port and PGPASSWORD.
start_postgres() {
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
}
url() { echo "postgresql://cvn@127.0.0.1:$pg_port/$1"; }
createdb() { as_owner "$pg_bin/psql" -h "$work/pg" -p "$pg_port" -U cvn -d postgres -qc "CREATE DATABASE $1" >/dev/null; }

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# start_instance NAME DATA [--database URL]: starts an instance, waits for service.json.
start_instance() {
  local data=$2; shift 2
  "$service" --data "$data" --demo --quiet "$@" >"$data.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 500); do [ -f "$data/service.json" ] && return 0; sleep 0.02; done
  echo "$(basename "$0" .sh): $data did not start" >&2; cat "$data.log" >&2; return 1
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

# add_accounts DATA [--database URL]: bench0..(clients-1)@example.com.
add_accounts() {
  local data=$1; shift
  for i in $(seq 0 $((clients - 1))); do
    echo bench-password-1 | "$service" admin --data "$data" "$@" add-account --email "bench$i@example.com" \
      --name "Bench $i" >/dev/null
  done
}
