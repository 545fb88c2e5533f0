# shellcheck shell=bash
# Sourced by the test scripts. claim_port VAR sets VAR to a free TCP port on 127.0.0.1 (from
# scripts/free-port) and claims it for as long as the calling shell and what it starts live:
# the port's lock file, the one the C++ tests lock for theirs, stays locked on a descriptor of
# this shell. A port another test process has claimed is passed over, so two tests running at
# once never start servers on the same port.
claim_port() {
  # Names of their own, so that VAR may be any name of the caller's.
  local claim_dir claim_port claim_fd claim_try
  claim_dir=${TMPDIR:-/tmp}/blog-test-ports-$(id -u)
  mkdir -p "$claim_dir"
  for claim_try in $(seq 1 50); do
    claim_port=$("$(dirname "${BASH_SOURCE[0]}")/../free-port") || return 1
    exec {claim_fd}>>"$claim_dir/$claim_port"
    if flock -n "$claim_fd"; then
      printf -v "$1" '%s' "$claim_port"
      return 0
    fi
    exec {claim_fd}>&-
  done
  echo "claim_port: every free port found in $claim_try tries was claimed by another test" >&2
  return 1
}
