# shellcheck shell=bash disable=SC2034  # the variables set here are read by the sourcing scripts
# Shared by the load benchmark scripts (sourced, not run): a private MariaDB filled with the
# benchmark content, the Release server started from a tree laid out as it is deployed, an nginx
# baseline, wrk runs and the figures read from /proc. Everything lives in one temp dir, listens on
# 127.0.0.1 only, and is stopped by pid when the sourcing script exits.
#
# Settings (environment): BLOG_SOURCE_DIR, BLOG_BINARY_DIR (default build-bench),
# BLOG_BENCH_THREADS (4), BLOG_BENCH_CONNECTIONS (64), BLOG_BENCH_SECONDS (10),
# BLOG_BENCH_SINGLE_FLIGHT (on; off measures each miss building alone),
# BLOG_BENCH_SHARED_PARTS (on; off reads the article pages' sidebar on every miss),
# BLOG_BENCH_CACHE_FLUSH (affected; all empties the whole cache on every admin write),
# BLOG_BENCH_STATEMENT_CACHE (64; 0 prepares and releases every statement each time),
# BLOG_BENCH_IDLE_CONNECTIONS (64; 2 keeps as few idle database connections as by default).

set -euo pipefail

src=${BLOG_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
export BLOG_SOURCE_DIR=$src  # the wrk scripts load each other from here
# shellcheck source=../../scripts/lib/processes.sh
. "$src/scripts/lib/processes.sh"
bin=${BLOG_BINARY_DIR:-$src/build-bench}
threads=${BLOG_BENCH_THREADS:-4}
connections=${BLOG_BENCH_CONNECTIONS:-64}
seconds=${BLOG_BENCH_SECONDS:-10}
python=/usr/bin/python3

for tool in wrk nginx curl "$python"; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps bench)" >&2; exit 1; }
done
[ -x "$bin/bin/app" ] || { echo "bench: no server binary at $bin/bin/app; build the target app" >&2; exit 1; }

work=$(mktemp -d /tmp/blog-bench.XXXXXX)
started=()   # pids of what this script started, stopped in reverse order
db_dir=$work/db
app_pid='' db_pid='' app_port='' admin_auth=''
# A script may set these (taskset lists) before starting anything: the server and nginx then
# run on the one set, wrk on the other. BLOG_BENCH_SERVER_CPUS and BLOG_BENCH_WRK_CPUS set them
# from outside (on a shared machine, the cpus kept for measuring).
server_cpus=${BLOG_BENCH_SERVER_CPUS:-} wrk_cpus=${BLOG_BENCH_WRK_CPUS:-}

# The command prefix that confines a process to the cpu list $1 (nothing when it is empty).
on_cpus() { [ -z "$1" ] || echo "taskset -c $1"; }

site_stop() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    stop_child "${started[i]}"
  done
  if [ -d "$db_dir" ]; then "$src/scripts/mariadb" stop "$db_dir" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap site_stop EXIT

forget_pid() {
  local keep=() p
  for p in "${started[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
  started=("${keep[@]}")
}

# Succeeds once the process PID answers HTTP on PORT; fails when it dies first or after about
# 10 s. Ports come from scripts/free-port, so another program may take one before we bind it:
# the callers then try again on another.
wait_http() {
  local pid=$1 port=$2 _
  for _ in $(seq 1 200); do
    is_child "$pid" || return 1
    curl -s -o /dev/null "http://127.0.0.1:$port/robots.txt" && is_child "$pid" && return 0
    sleep 0.05
  done
  return 1
}

attempts=5

# Starts the database on port $1, or on a free one.
db_start() {
  local settings port _
  for _ in $(seq 1 $attempts); do
    port=${1:-$("$src/scripts/free-port")}
    if settings=$("$src/scripts/mariadb" start "$db_dir" "$port" 2>"$work/mariadb-start.log"); then
      eval "$settings"
      db_pid=$(cat "$db_dir/mysqld.pid")
      return 0
    fi
    sleep 0.5
  done
  cat "$work/mariadb-start.log" >&2
  exit 1
}

db_stop() {
  "$src/scripts/mariadb" stop "$db_dir"
  db_pid=''
}

db_seed() {
  "$python" "$src/bench/pages/seed.py" | "$src/scripts/mariadb" sql "$db_dir" blog
}

# The published article slugs, comma-separated, and the tag slugs.
article_slugs() {
  "$src/scripts/mariadb" sql "$db_dir" -N blog -e \
    "SELECT GROUP_CONCAT(url ORDER BY id) FROM article WHERE is_active = 1"
}
tag_slugs() {
  "$src/scripts/mariadb" sql "$db_dir" -N blog -e "SELECT GROUP_CONCAT(url ORDER BY id) FROM tag"
}

# Starts the server the way it is deployed: cwd two levels below a root that holds the templates,
# the static files and the configuration. Extra arguments run before the server in its shell
# (such as a lower file limit); lines in $app_config_extra are added to its configuration, and
# $app_binary is the server it starts.
app_binary=$bin/bin/app
app_config_extra="CACHE_SINGLE_FLIGHT=${BLOG_BENCH_SINGLE_FLIGHT:-on}
CACHE_SHARED_PARTS=${BLOG_BENCH_SHARED_PARTS:-on}
CACHE_FLUSH=${BLOG_BENCH_CACHE_FLUSH:-affected}
DB_STATEMENT_CACHE=${BLOG_BENCH_STATEMENT_CACHE:-64}
DB_IDLE_CONNECTIONS=${BLOG_BENCH_IDLE_CONNECTIONS:-64}"

app_start() {
  local site=$work/site pre=${1:-true}
  mkdir -p "$site/cmd/app" "$site/internal" "$site/config"
  ln -sfn "$src/internal/templates" "$site/internal/templates"
  ln -sfn "$src/web" "$site/web"
  ln -sfn "$src/db" "$site/db"  # the migrations the server applies at start-up
  local password _
  password=$(openssl rand -hex 12)
  admin_auth="Basic $(printf 'bench:%s' "$password" | base64 -w0)"
  for _ in $(seq 1 $attempts); do
    app_port=$("$src/scripts/free-port")
    (umask 077 && cat >"$site/config/.env" <<CONF
APP_PORT=$app_port
DB_HOST=$BLOG_DB_HOST
DB_PORT=$BLOG_DB_PORT
DB_NAME=$BLOG_DB_NAME
DB_USER=$BLOG_DB_USER
DB_PASSWORD=$BLOG_DB_PASSWORD
ADMIN_USER=bench
ADMIN_PASSWORD=$password
ADMIN_EMAIL=
SMTP_HOST=
SMTP_PORT=
SMTP_USER=
SMTP_PASSWORD=
STATIC_VERSION=1
GA_ENABLED=false
$app_config_extra
CONF
    )
    (cd "$site/cmd/app" && eval "$pre" && exec $(on_cpus "$server_cpus") "$app_binary" -config ../../config/.env) \
      >"$work/app.log" 2>&1 &
    app_pid=$!
    started+=("$app_pid")
    wait_http "$app_pid" "$app_port" && return 0
    stop_child "$app_pid"
    forget_pid "$app_pid"
  done
  echo "bench: the server did not start:" >&2
  tail -n 20 "$work/app.log" >&2
  exit 1
}

# Serves the files under $1 on a free port (printed), as the current user, all temp paths inside
# the work dir; keep-alive without a request cap, like the server under test.
nginx_port='' nginx_pid=''
nginx_start() {
  local root=$1 dir=$work/nginx user_line='' pid workers=auto _
  [ -z "$server_cpus" ] || workers=$(cpu_count "$server_cpus")
  mkdir -p "$dir/tmp"
  [ "$(id -u)" -eq 0 ] && user_line="user $(id -un);"
  for _ in $(seq 1 $attempts); do
    nginx_port=$("$src/scripts/free-port")
    cat >"$dir/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes $workers;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  types { text/css css; image/png png; image/jpeg jpg; image/gif gif; image/webp webp; }
  default_type "text/html; charset=utf-8";
  keepalive_requests 1000000000;
  keepalive_timeout 300s;
  server {
    listen 127.0.0.1:$nginx_port;
    root $root;
    # A file with a .gz beside it goes out as that, to clients that accept gzip.
    gzip_static on;
    gzip_vary on;
    location = / { try_files /index.html =404; }
  }
}
CONF
    $(on_cpus "$server_cpus") nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
    pid=$!
    started+=("$pid")
    nginx_pid=$pid
    wait_http "$pid" "$nginx_port" && return 0
    stop_child "$pid"
    forget_pid "$pid"
  done
  cat "$dir/error.log" >&2
  exit 1
}

# wrk with the common settings; the output is kept in $work/wrk-<name>.txt.
wrk_run() {
  local name=$1
  shift
  $(on_cpus "$wrk_cpus") wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$@" \
    >"$work/wrk-$name.txt" 2>&1 ||
    { cat "$work/wrk-$name.txt" >&2; return 1; }
}

rps_of() { awk '/^Requests\/sec:/ {print $2}' "$work/wrk-$1.txt"; }
requests_of() { awk '/ requests in / {print $1}' "$work/wrk-$1.txt"; }

# p99 latency in milliseconds; p999_of the 99.9th percentile, from runs with latency.lua.
p99_of() { percentile_of "$1" 99%; }
p999_of() { percentile_of "$1" 99.9%; }
percentile_of() {
  awk -v p="$2" '$1 == p {
    v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
    if (u == "us") v /= 1000; else if (u == "s") v *= 1000; else if (u == "m") v *= 60000
    printf "%.2f", v }' "$work/wrk-$1.txt"
}

# Responses wrk counted as failed: non-2xx/3xx plus socket errors.
failures_of() {
  awk '/Non-2xx or 3xx responses:/ {n += $NF}
       /Socket errors:/ {for (i = 3; i <= NF; i += 2) {v = $(i + 1); gsub(/,/, "", v); n += v}}
       END {print n + 0}' "$work/wrk-$1.txt"
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# The same for a process and its children still running (nginx's master and its workers).
tree_cpu_ticks() {
  local total=0 p
  for p in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    total=$((total + $(cpu_ticks "$p")))
  done
  echo "$total"
}
# The number of cpus in a taskset list such as "0-3,8".
cpu_count() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print "n/a"; else printf "%.2f", a / b}'; }
