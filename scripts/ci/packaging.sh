#!/usr/bin/env bash
# Checks tqreader the way a user gets it, from a finished build folder (the
# library in it is used as built, not built again):
#   1. the header documents every function, parameter and buffer size (and
#      Doxygen finds nothing undocumented, when it is installed);
#   2. `cmake --install` into a temporary prefix puts every file in its place;
#   3. each example, built from that prefix alone with find_package (and one
#      with a plain cc line and pkg-config), runs against tqsim started from
#      the prefix; the programs find libtqreader through their RUNPATH, never
#      through LD_LIBRARY_PATH or the build folder;
#   4. `cpack -G DEB` makes the runtime, development and tools packages, with
#      their files where Debian puts them and dependencies that resolve;
#   5. the packages, extracted with dpkg-deb -x (installing them would put
#      tqreader.h and libtqreader.so into /usr, where other builds on the same
#      machine would pick them up), run `tqtool --sim demo`, build an example,
#      and `man -l` shows both man pages.
#
#   scripts/ci/packaging.sh [BUILD_DIR]     (default: build, from scripts/test.sh)
#
# Step 4 configures the build folder with the prefix /usr and Debian's
# multiarch library folder lib/<triplet>, as a packager does; that relinks
# tqtool only, and the folder's own settings are put back at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
started=$SECONDS
sim_pid=""
restore_settings=()

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
step() { echo "-- $* ($((SECONDS - started)) s)"; }
fail() {
  echo "packaging: $*" >&2
  exit 1
}

stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}

finish() {
  stop_sim
  if [ ${#restore_settings[@]} -gt 0 ]; then
    cmake -S . -B "$build" "${restore_settings[@]}" >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT

# Starts the simulated reader ($1) and points port 0 at the pty it prints.
start_sim() {
  "$1" >"$work/tqsim.out" 2>&1 &
  sim_pid=$!
  local pty=""
  for _ in $(seq 50); do
    pty=$(grep -o '/dev/[^ ]*' "$work/tqsim.out" | head -n 1 || true)
    [ -n "$pty" ] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "tqsim stopped: $(cat "$work/tqsim.out")"
    sleep 0.1
  done
  [ -n "$pty" ] || fail "tqsim printed no pseudo-terminal"
  export TQ_COM1=$pty
}

# The program ($1) loads libtqreader from below the folder $2, by its RUNPATH.
expect_library_from() {
  local loaded
  loaded=$(ldd "$1" | awk '/libtqreader/ {print $3}')
  case "$loaded" in
    "$2"/*) ;;
    *) fail "$1 loads libtqreader from '$loaded', not from $2" ;;
  esac
  if readelf -d "$1" | grep -i runpath | grep -qF "$build"; then
    fail "$1 has a RUNPATH into the build folder"
  fi
}

# The man page ($1) renders without a warning and has its sections.
expect_man_page() {
  local text
  text=$(MANWIDTH=80 man --warnings -l "$1" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || fail "man -l $1: $(cat "$work/man.err")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || fail "man -l $1 has no $section"
  done
}

expect_files() {
  local root=$1
  shift
  for file in "$@"; do
    [ -e "$root/$file" ] || fail "missing $root/$file"
  done
}

version=$(cache_value CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "$build is not a configured build folder"
library_file=$(find "$build" -maxdepth 1 -name "libtqreader.so.$version")
[ -n "$library_file" ] || fail "$build holds no built libtqreader.so.$version"
library_sum=$(sha256sum <"$library_file")
unset LD_LIBRARY_PATH

step "header: every function, parameter and buffer size documented"
/usr/bin/python3 scripts/ci/check_header_docs.py include/tqreader.h
/usr/bin/python3 scripts/ci/check_header_docs.py include/tqreader_ext.h
if [ -f "$build/Doxyfile.doc" ]; then
  cmake --build "$build" --target doc >/dev/null
  [ ! -s "$build/doc/warnings.log" ] || fail "Doxygen warnings: $(cat "$build/doc/warnings.log")"
fi

step "cmake --install into a temporary prefix"
prefix=$work/prefix
libdir=$(cache_value CMAKE_INSTALL_LIBDIR)
cmake --install "$build" --prefix "$prefix" >/dev/null
expect_files "$prefix" include/tqreader.h include/tqreader_ext.h "$libdir/libtqreader.so.$version" \
  "$libdir/pkgconfig/tqreader.pc" "$libdir/cmake/tqreader/tqreaderConfig.cmake" \
  "$libdir/cmake/tqreader/tqreaderConfigVersion.cmake" bin/tqtool bin/tqsim \
  share/man/man1/tqtool.1.gz share/man/man1/tqsim.1.gz \
  share/doc/tqreader/README.md share/doc/tqreader/LICENSE share/doc/tqreader/docs/c-library.md
[ "$(readlink "$prefix/$libdir/libtqreader.so.0")" = "libtqreader.so.$version" ] ||
  fail "libtqreader.so.0 does not name libtqreader.so.$version"
[ "$(readlink "$prefix/$libdir/libtqreader.so")" = "libtqreader.so.0" ] ||
  fail "libtqreader.so does not name libtqreader.so.0"
readelf -d "$prefix/$libdir/libtqreader.so.$version" | grep -q 'SONAME.*\[libtqreader.so.0\]' ||
  fail "the library's SONAME is not libtqreader.so.0"
expect_library_from "$prefix/bin/tqtool" "$prefix"
for page in "$prefix"/share/man/man1/*.1.gz; do expect_man_page "$page"; done

step "examples, built from the prefix alone, against tqsim from the prefix"
start_sim "$prefix/bin/tqsim"
examples=$(find "$prefix" -type d -path '*/examples')
export PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig"  # the prefix's .pc files, no others
for source in "$examples"/*/; do
  name=$(basename "$source")
  out=$work/examples/$name
  cmake -S "$source" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
    >"$work/cmake.log" || fail "configuring $name: $(cat "$work/cmake.log")"
  grep -q "^tqreader_DIR:PATH=$prefix/" "$out/CMakeCache.txt" || fail "$name found tqreader elsewhere"
  cmake --build "$out" >"$work/cmake.log" || fail "building $name: $(cat "$work/cmake.log")"
  expect_library_from "$out/$name" "$prefix"
  echo "   $name:"
  if [ "$name" = open_by_name ]; then
    # By the pseudo-terminal's path, with no TQ_COM<n> in its environment.
    env -u TQ_COM1 "$out/$name" "$TQ_COM1" | sed 's/^/     /'
  else
    "$out/$name" | sed 's/^/     /'
  fi
done
# The plain compiler line; -rpath because the prefix is not a system folder.
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$examples/find_card/find_card.c" \
  -o "$work/find_card_cc" $(pkg-config --cflags --libs tqreader) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tqreader)"
expect_library_from "$work/find_card_cc" "$prefix"
echo "   find_card built with cc and pkg-config:"
"$work/find_card_cc" | sed 's/^/     /'
stop_sim
unset PKG_CONFIG_LIBDIR

step "cpack -G DEB"
deb_libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
if [ "$(cache_value CMAKE_INSTALL_PREFIX)" != /usr ] || [ "$libdir" != "$deb_libdir" ]; then
  restore_settings=(-DCMAKE_INSTALL_PREFIX="$(cache_value CMAKE_INSTALL_PREFIX)"
    -DCMAKE_INSTALL_LIBDIR="$libdir")
  cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$deb_libdir" >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
[ "$(sha256sum <"$library_file")" = "$library_sum" ] || fail "the library was built again"
libdir=$deb_libdir
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$work/cpack.log")"
runtime=$(echo "$work"/deb/libtqreader0_*.deb)
development=$(echo "$work"/deb/libtqreader-dev_*.deb)
tools=$(echo "$work"/deb/tqreader-tools_*.deb)
for deb in "$runtime" "$development" "$tools"; do
  [ -f "$deb" ] || fail "missing package $deb"
  echo "   $(basename "$deb"): $(stat -c %s "$deb") bytes," \
    "Depends: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "     /" substr($6, 3), $7, $8}'
done

# Files where Debian puts them, as listed by dpkg-deb -c.
expect_listed() {
  local listing
  listing=$(dpkg-deb -c "$1" | awk '{print $6}')
  shift
  for path in "$@"; do
    grep -qx "\./$path" <<<"$listing" || fail "$path is not in the package"
  done
}
expect_listed "$runtime" "usr/$libdir/libtqreader.so.$version" "usr/$libdir/libtqreader.so.0" \
  usr/share/doc/libtqreader0/copyright
expect_listed "$development" usr/include/tqreader.h usr/include/tqreader_ext.h "usr/$libdir/libtqreader.so" \
  "usr/$libdir/pkgconfig/tqreader.pc" "usr/$libdir/cmake/tqreader/tqreaderConfig.cmake" \
  "usr/$libdir/cmake/tqreader/tqreaderConfigVersion.cmake" \
  usr/share/doc/libtqreader-dev/copyright usr/share/doc/libtqreader-dev/examples/find_card/find_card.c
expect_listed "$tools" usr/bin/tqtool usr/bin/tqsim usr/share/man/man1/tqtool.1.gz \
  usr/share/man/man1/tqsim.1.gz usr/share/doc/tqreader-tools/copyright
# The PC/SC driver's package, where the driver is built.
pcsc=$(echo "$work"/deb/tqreader-pcsc_*.deb)
if [ "$(cache_value TQ_BUILD_PCSC)" = ON ]; then
  [ -f "$pcsc" ] || fail "missing package $pcsc"
  echo "   $(basename "$pcsc"): $(stat -c %s "$pcsc") bytes, Depends: $(dpkg-deb -f "$pcsc" Depends)"
  expect_listed "$pcsc" usr/lib/pcsc/drivers/serial/libifd_tqreader.so etc/reader.conf.d/tqreader \
    usr/share/doc/tqreader-pcsc/copyright
  dpkg-deb -f "$pcsc" Depends | grep -q 'pcscd' || fail "tqreader-pcsc does not depend on pcscd"
  dpkg-deb -f "$pcsc" Depends | grep -q 'libtqreader0' || fail "tqreader-pcsc does not depend on libtqreader0"
fi
# Dependencies: all three install together on this system, while the tools
# alone cannot (they need libtqreader0). Simulated only: nothing is installed.
apt_simulate() { apt-get install -s -qq -o Debug::NoLocking=1 "$@" >"$work/apt.log" 2>&1; }
apt_simulate "$runtime" "$development" "$tools" || fail "the packages do not install: $(cat "$work/apt.log")"
! apt_simulate "$tools" || fail "tqreader-tools installs without libtqreader0"

step "the packages, extracted: tqtool --sim demo, an example, man -l"
root=$work/root
for deb in "$runtime" "$development" "$tools"; do dpkg-deb -x "$deb" "$root"; done
expect_library_from "$root/usr/bin/tqtool" "$root"
"$root/usr/bin/tqtool" --sim demo >"$work/demo.log" || fail "tqtool --sim demo: $(cat "$work/demo.log")"
tail -n 1 "$work/demo.log" | sed 's/^/   /'
start_sim "$root/usr/bin/tqsim"
out=$work/deb-example
cmake -S "$root/usr/share/doc/libtqreader-dev/examples/find_card" -B "$out" \
  -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$out" >/dev/null
expect_library_from "$out/find_card" "$root"
"$out/find_card" | sed 's/^/   find_card: /'
stop_sim
for page in "$root"/usr/share/man/man1/*.1.gz; do expect_man_page "$page"; done

step "packaging checks passed"
