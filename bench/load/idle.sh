# shellcheck shell=bash disable=SC2154  # the variables read here are set by ../pages/site.sh and run
# Sourced by bench/load/run after ../pages/site.sh: what an idle keep-alive connection costs a
# server in resident memory once it has served one page, measured the way clients leave
# connections (bench/load/idle_clients.py).

# Resident KiB of process $1 and of its children (nginx's workers).
rss_tree_kib() {
  local total=0 pid rss
  for pid in "$1" $(ps -o pid= --ppid "$1"); do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || rss=0
    total=$((total + ${rss:-0}))
  done
  echo "$total"
}

# Waits (up to 30 s) until the resident size of process $1 holds still for two seconds: a
# server just started still does work of its own (indexing, pool connections) for a while.
rss_settle() {
  local last now _
  last=$(rss_tree_kib "$1")
  for _ in $(seq 1 15); do
    sleep 2
    now=$(rss_tree_kib "$1")
    [ $((now - last)) -lt 256 ] && [ $((last - now)) -lt 256 ] && return 0
    last=$now
  done
}

# idle_open PORT COUNT PATH: opens COUNT connections that each fetch PATH once and then stay
# silent; the clients' pid is left in $idle_pid. Fails when they do not all get their page.
idle_pid=''
idle_open() {
  "$python" "$src/bench/load/idle_clients.py" "$1" "$2" "$3" >"$work/idle.out" \
    2>"$work/idle.err" &
  idle_pid=$!
  started+=("$idle_pid")
  local _
  for _ in $(seq 1 1200); do
    grep -q '^ready' "$work/idle.out" && return 0
    is_child "$idle_pid" || break
    sleep 0.1
  done
  echo "bench: the idle clients of $3 failed:" >&2
  cat "$work/idle.err" >&2
  return 1
}

idle_close() {
  stop_child "$idle_pid"
  forget_pid "$idle_pid"
  idle_pid=''
}

# idle_kib PID PORT COUNT PATH: sets $idle_kib_each to the resident KiB that each of COUNT idle
# connections adds to the server PID listening on PORT, after one request of PATH each. (Not
# for a command substitution: the clients must be children of this shell.)
idle_kib_each=''
idle_kib() {
  local pid=$1 port=$2 count=$3 path=$4 before after
  rss_settle "$pid"
  before=$(rss_tree_kib "$pid")
  idle_open "$port" "$count" "$path" || return 1
  sleep 1
  after=$(rss_tree_kib "$pid")
  idle_close
  idle_kib_each=$(awk -v a="$before" -v b="$after" -v n="$count" 'BEGIN {printf "%.2f", (b - a) / n}')
}

# idle_goals PATH...: for each page, what one of $idle_count idle connections costs after one
# request of it, on a server started afresh (its page data cached first) and on nginx serving
# the very bytes from a file, printed as a GOAL line (goal: at most 4 KiB each). The server
# started last stays up, as $app_pid, for what follows.
idle_goals() {
  local root=$work/idle-pages path file size kib nginx_kib verdict
  for path in "$@"; do
    file=$root$path
    [ "$path" = / ] && file=$root/index.html
    mkdir -p "$(dirname "$file")"
    curl -sf -o "$file" "http://127.0.0.1:$app_port$path"
    size=$(stat -c %s "$file")
    stop_child "$app_pid"
    forget_pid "$app_pid"
    app_start
    curl -sf -o /dev/null "http://127.0.0.1:$app_port$path"
    idle_kib "$app_pid" "$app_port" "$idle_count" "$path" || exit 1
    kib=$idle_kib_each
    nginx_start "$root"
    local nginx_pid=${started[-1]}
    cmp -s "$file" <(curl -s "http://127.0.0.1:$nginx_port$path") ||
      { echo "bench: nginx does not serve the saved $path" >&2; exit 1; }
    idle_kib "$nginx_pid" "$nginx_port" "$idle_count" "$path" || exit 1
    nginx_kib=$idle_kib_each
    stop_child "$nginx_pid"
    forget_pid "$nginx_pid"
    verdict=$(awk -v k="$kib" 'BEGIN {print (k <= 4) ? "met" : "not met"}')
    printf 'GOAL idle keep-alive connection after one %s (%d bytes): %.2f KiB of RSS each with %d open, nginx %.2f KiB (goal <= 4): %s\n' \
      "$path" "$size" "$kib" "$idle_count" "$nginx_kib" "$verdict"
  done
}
