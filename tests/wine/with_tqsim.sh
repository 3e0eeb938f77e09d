#!/usr/bin/env bash
# Runs a command while the Linux simulated reader serves on a pseudo-terminal
# reached through LINK, then stops the reader by its process id. The
# reader's log goes to LINK.log, and is shown when the command fails.
#   with_tqsim.sh TQSIM LINK [tqsim options...] -- COMMAND [arguments...]
set -uo pipefail
tqsim=$1
link=$2
shift 2
sim_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  sim_options+=("$1")
  shift
done
shift

# A link left by an earlier run must not be taken for this reader's.
[ -L "$link" ] && rm -f "$link"
"$tqsim" --verbose --link "$link" "${sim_options[@]}" >"$link.log" 2>&1 &
sim_pid=$!
stop_sim() {
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
}
trap stop_sim EXIT

for _ in $(seq 100); do
  [ -e "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "tqsim ended before it served:"
    cat "$link.log"
    exit 1
  fi
  sleep 0.1
done
if [ ! -e "$link" ]; then
  echo "tqsim made no link at $link within 10 s"
  exit 1
fi

"$@"
status=$?
if [ $status -ne 0 ]; then
  echo "--- the simulated reader's log (last 40 lines) ---"
  tail -n 40 "$link.log"
fi
exit $status
