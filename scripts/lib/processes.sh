# Sourced by scripts and tests that start processes in the background.
#
# A pid stays valid only while its process runs: once the shell has reaped an ended child,
# the same number may soon name another program (pids wrap at 32768 here). So a process is
# signalled only while it is still a child of this shell.

# is_child PID: the process PID runs and its parent is this shell.
is_child() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The command name, in parentheses, may hold blanks: the parent pid follows the last ")".
  stat=${stat##*) }
  set -- $stat
  [ "$2" = "$$" ]
}

# stop_child PID [SECONDS]: SIGTERM, then SIGKILL after SECONDS (default 5), then reap. It
# always succeeds, also under `set -e` (the reaped child's own status is of no interest).
stop_child() {
  local pid=$1 tries=$(( ${2:-5} * 10 )) _
  if is_child "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 "$tries"); do is_child "$pid" || break; sleep 0.1; done
    if is_child "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  wait "$pid" 2>/dev/null || true
}
