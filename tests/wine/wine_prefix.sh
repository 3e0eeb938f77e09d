#!/usr/bin/env bash
# The Wine prefix of the Windows tests and its server.
#
#   wine_prefix.sh start WINE PREFIX COM7_PATH
#     makes the prefix, once per build folder, maps COM7 (the registry's
#     HKLM\Software\Wine\Ports) to the path where the end-to-end tests'
#     simulated reader puts the link to its pseudo-terminal, and starts the
#     prefix's server for the tests, its process id in PREFIX/wineserver.pid.
#   wine_prefix.sh stop PREFIX
#     stops that server by its process id.
#
# The server is started here, with its output going to PREFIX/wineserver.log,
# because Wine opens COM7 in its server, so the pseudo-terminal becomes the
# server's controlling terminal: when the simulated reader closes it, the
# server gets SIGHUP and writes all its objects to its standard error.
set -euo pipefail
action=$1

stop_server() {
  local pidfile=$1/wineserver.pid
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  kill -0 "$pid" 2>/dev/null || return 0
  # The server ends Wine's own services (services.exe, winedevice.exe, ...)
  # with it; a signal to the server alone would leave them behind.
  WINEPREFIX=$1 wineserver -k 2>/dev/null || kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "the Wine server $pid did not stop within 10 s"
  kill -KILL "$pid" 2>/dev/null
  return 1
}

if [ "$action" = stop ]; then
  stop_server "$2"
  exit
fi

wine=$2
prefix=$3
com7=$4
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
ports='HKLM\Software\Wine\Ports'
stop_server "$prefix"

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # No Mono or Gecko installer dialogs: the tests need neither.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >/dev/null 2>&1
fi
if ! "$wine" reg query "$ports" /v COM7 2>/dev/null | grep -qF "$com7"; then
  "$wine" reg add "$ports" /v COM7 /t REG_SZ /d "$com7" /f >/dev/null
fi
# Wine reads its port mappings when its server starts: let the one that
# made the prefix end, then start the tests' own.
wineserver -w
wineserver -f -p30 </dev/null >>"$prefix/wineserver.log" 2>&1 &
echo $! >"$prefix/wineserver.pid"
# Start Wine's own services now, their output going to the log: they outlive
# the program that starts them, and a test's output would stay open with them.
"$wine" wineboot </dev/null >>"$prefix/wineserver.log" 2>&1
echo "Wine prefix $prefix: COM7 is $com7; server $(cat "$prefix/wineserver.pid")"
