#!/usr/bin/env bash
# Runs a command while Debian's ser2net serves DEVICE (the simulated
# reader's pseudo-terminal) over RFC 2217 on a free port of the loopback
# address, with TQ_COM1=rfc2217://127.0.0.1:PORT in the command's
# environment; then stops ser2net by its process id. Its configuration and
# log go to FOLDER, the log is shown when the command fails.
#   with_ser2net.sh SER2NET DEVICE FOLDER -- COMMAND [arguments...]
set -uo pipefail
ser2net=$1
device=$2
folder=$3
shift 3
[ "${1:-}" = "--" ] && shift

mkdir -p "$folder"
config=$folder/ser2net.yaml
log=$folder/ser2net.log
# Port 0: the system picks a free one, read back below. No %YAML header:
# ser2net 4.3 refuses the file with one. kickolduser off (ser2net's
# default, spelled out): a second client is refused, the first keeps the
# port.
cat >"$config" <<EOF
connection: &reader
  accepter: telnet(rfc2217),tcp,127.0.0.1,0
  enable: on
  options:
    kickolduser: false
  connector: serialdev,$device,9600n81,local
EOF

# -n: in the foreground, so that its process id is the one to stop; -u: no
# UUCP lock file.
"$ser2net" -n -u -c "$config" -P "$folder/ser2net.pid" </dev/null >"$log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}
trap stop_server EXIT

# The port of the listening socket the server holds: its sockets' inodes
# from /proc/PID/fd, looked up in the kernel's table (/proc/net/tcp: "sl
# local rem st ... inode", st 0A is LISTEN, the port in hexadecimal).
listening_port() {
  local inodes
  inodes=$(find "/proc/$server_pid/fd" -type l -printf '%l\n' 2>/dev/null |
    sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p' | tr '\n' ' ')
  [ -n "$inodes" ] || return 0
  local hex
  hex=$(awk -v inodes=" $inodes" 'FNR > 1 && $4 == "0A" && index(inodes, " " $10 " ") {
      split($2, address, ":"); print address[2]; exit }' /proc/net/tcp)
  [ -n "$hex" ] && echo $((16#$hex))
}

port=
for _ in $(seq 100); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "ser2net ended before it listened:"
    cat "$log"
    exit 1
  fi
  port=$(listening_port)
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "ser2net did not listen within 5 s:"
  cat "$log"
  exit 1
fi

TQ_COM1=rfc2217://127.0.0.1:$port "$@"
status=$?
if [ $status -ne 0 ]; then
  echo "--- ser2net on port $port, its log ---"
  cat "$log"
fi
exit $status
