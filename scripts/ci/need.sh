# What a fresh machine lacks, installed for the CI scripts: sourced, this
# defines
#   need CHECK:PACKAGE... PACKAGE...
# which installs every PACKAGE whose CHECK fails, after naming them, with one
# apt-get update; it says nothing when nothing is missing. A CHECK is
#   NAME          a command on the PATH                cmake:cmake
#   /PATH         something there (a glob: any match)  /usr/include/gtest/gtest.h:libgtest-dev
#   import NAME   a module Debian's python3 imports    'import pytest:python3-pytest'
#   A|B           A or B                               'ser2net|/usr/sbin/ser2net:ser2net'
# A PACKAGE given alone is missing unless dpkg lists it as installed. Checks
# that name the same package install it once. Quote a glob or a check with a
# space so that the calling shell passes it on as written.

need_found() {
  local check=$1 either
  local -a alternatives
  if [[ $check == *'|'* ]]; then
    IFS='|' read -ra alternatives <<<"$check"
    for either in "${alternatives[@]}"; do
      need_found "$either" && return 0
    done
    return 1
  fi
  case $check in
    /*) compgen -G "$check" >/dev/null ;;
    'import '*) /usr/bin/python3 -c "$check" 2>/dev/null ;;
    *) command -v "$check" >/dev/null ;;
  esac
}

need() {
  local entry package
  local -a missing=()
  for entry in "$@"; do
    package=${entry##*:}
    if [[ $entry == *:* ]]; then
      need_found "${entry%:*}" && continue
    else
      dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' && continue
    fi
    [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
}
