# The download server of the benchmarks that fetch over the network (sourced): nginx as
# docs/BUILDS.md documents it, serving a published tree over loopback TLS.

# bench_certificates DATA: a certificate authority (DATA/ca.pem) and a certificate for
# 127.0.0.1 signed by it (DATA/server.pem, DATA/server.key), made once.
bench_certificates() {
  local data=$1
  [ -f "$data/server.pem" ] && return 0
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=bench CA" -keyout "$data/ca.key" -out "$data/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$data/server.key" -out "$data/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$data/ext.cnf"
  openssl x509 -req -in "$data/server.csr" -CA "$data/ca.pem" -CAkey "$data/ca.key" -CAcreateserial -days 30 \
    -extfile "$data/ext.cnf" -out "$data/server.pem" 2>/dev/null
}

# start_site DATA PORT [ACCESS_LOG]: nginx in the foreground in one process (its files in
# DATA/nginx), serving DATA/root below /downloads/ on 127.0.0.1:PORT with the
# certificate of bench_certificates; ACCESS_LOG, when given, gets the body bytes of
# every answer, one per line. SITE_PACED, when set, holds "NAME=BYTES_PER_SECOND ..."
# pairs: DATA/root again below /NAME/, every answer sent at most at that rate
# (nginx's limit_rate, per request). Sets SITE_PID; the caller stops it.
start_site() {
  local data=$1 port=$2 access="access_log off;"
  [ -n "${3:-}" ] && access="log_format sent '\$body_bytes_sent'; access_log $3 sent;"
  local paced="" pair
  for pair in ${SITE_PACED:-}; do
    paced+="location /${pair%%=*}/ { alias $data/root/; types { } default_type application/octet-stream; limit_rate ${pair#*=}; }"$'\n'
  done
  mkdir -p "$data/nginx/temp"
  cat >"$data/nginx/nginx.conf" <<CONF
daemon off; master_process off; pid nginx.pid; lock_file nginx.lock;
error_log error.log;
events { worker_connections 256; }
http {
    $access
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
        $paced
    }
}
CONF
  nginx -p "$data/nginx" -c "$data/nginx/nginx.conf" &
  SITE_PID=$!
}
