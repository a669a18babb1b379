# Helpers shared by the benchmark scripts (sourced, not run by bench/run).

# How many times each side runs (the fastest counts), and where generated data stays
# between runs.
BENCH_RUNS=${BENCH_RUNS:-3}
BENCH_DATA=${BENCH_DATA:-/tmp/cvn-bench}

# measure CMD...: runs CMD once; sets MEASURED_SECONDS (wall clock) and MEASURED_KB
# (peak resident memory). Fails when CMD fails.
measure() {
  local report
  report=$(mktemp)
  if ! /usr/bin/time -f "%e %M" -o "$report" "$@" >/dev/null 2>&1; then
    rm -f "$report"
    return 1
  fi
  read -r MEASURED_SECONDS MEASURED_KB <"$report"
  rm -f "$report"
}

# best_of N CMD...: the fastest of N runs in BEST_SECONDS, the largest peak memory in
# BEST_KB.
best_of() {
  local runs=$1
  shift
  BEST_SECONDS=
  BEST_KB=0
  for ((i = 0; i < runs; i++)); do
    measure "$@" || return 1
    if [ -z "$BEST_SECONDS" ] || awk -v a="$MEASURED_SECONDS" -v b="$BEST_SECONDS" 'BEGIN { exit !(a < b) }'; then
      BEST_SECONDS=$MEASURED_SECONDS
    fi
    [ "$MEASURED_KB" -gt "$BEST_KB" ] && BEST_KB=$MEASURED_KB
  done
  return 0
}

# rest_kb BINARY: the peak memory of the driver doing nothing.
rest_kb() {
  measure "$1" rest && echo "$MEASURED_KB"
}

# calc EXPRESSION: floating-point arithmetic, two decimals.
calc() {
  awk "BEGIN { printf \"%.2f\", $1 }"
}

# random_file PATH BYTES: incompressible bytes, quickly.
# (openssl ends on a broken pipe once head has enough, which is expected.)
random_file() {
  { openssl enc -aes-128-ctr -nosalt -pass pass:cvn-bench -pbkdf2 </dev/zero 2>/dev/null || true; } | head -c "$2" >"$1"
}
