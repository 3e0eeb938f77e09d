#!/usr/bin/env bash
# tqreader.dll exports exactly the functions of the C interface (no fewer,
# nothing else), and needs no DLL beside Windows' own: the C++ runtime is
# linked into it.
#   check_dll.sh OBJDUMP DLL LIST...   (the 85 exports, the extensions)
set -euo pipefail
objdump=$1
dll=$2
shift 2
expected=$(cat "$@" | sort)
table=$("$objdump" -p "$dll")

exports=$(echo "$table" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
decorated=$(echo "$exports" | grep '@' || true)
if [ -n "$decorated" ]; then
  echo "$dll exports decorated names (a caller asks for the plain name):"
  echo "$decorated"
fi
if ! diff <(echo "$expected") <(echo "$exports"); then
  echo "exports of $dll differ from $* (< missing, > extra)"
  exit 1
fi

# Windows' own: the system DLLs (ws2_32 is Winsock, for the network ports)
# and the C runtime that ships with Windows.
allowed='^(kernel32|msvcrt|ucrtbase|advapi32|user32|ws2_32|api-ms-win-crt-.*)\.dll$'
imports=$(echo "$table" | sed -n 's/^[[:space:]]*DLL Name: //p')
foreign=$(echo "$imports" | tr 'A-Z' 'a-z' | grep -Ev "$allowed" || true)
if [ -n "$foreign" ]; then
  echo "$dll needs DLLs that Windows does not have:"
  echo "$foreign"
  exit 1
fi
echo "$(echo "$expected" | wc -l) exports, as expected; needs only: $(echo $imports)"
