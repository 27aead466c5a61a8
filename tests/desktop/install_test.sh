#!/usr/bin/env bash
# `cmake --install` into a temporary prefix with a space in it (as a home folder may have): the
# program, its shader, the celshade command, a valid desktop entry that starts that command, and
# the icon at every size. Then the command itself, without a display: for each way of naming the
# data directory it makes the working directory, copies the shader in and starts the program
# there, which logs its failure to find a display.
# Usage: install_test.sh <cmake> <build directory> <source directory> <version>
set -uo pipefail
cmake=$1
build=$2
source=$3
version=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/pre fix"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# ---- The installed files ----------------------------------------------------------------------
for program in bin/celshade libexec/celshade/celshade; do
  [ -x "$prefix/$program" ] || fail "$program is missing or not executable"
done
cmp -s "$source/scene/celVS.txt" "$prefix/share/celshade/celVS.txt" || fail "share/celshade/celVS.txt is not the shader"
for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/celshade.png"
  got=$(identify -format '%m %wx%h' "$icon" 2>&1) || got="unreadable: $got"
  [ "$got" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size}: $got"
done

entry="$prefix/share/applications/celshade.desktop"
if [ -f "$entry" ]; then
  # Valid means no error and no warning either.
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  # The absolute launcher path of this prefix, one quoted argument.
  grep -qxF "Exec=\"$prefix/bin/celshade\"" "$entry" || fail "Exec is not the launcher: $(grep '^Exec=' "$entry")"
  grep -qx 'Icon=celshade' "$entry" || fail "Icon is not the installed icon's name"
else
  fail "share/applications/celshade.desktop is missing"
fi

# ---- The celshade command -----------------------------------------------------------------------
# start <name> <command> <working directory it must use> <environment>...: runs the command with no
# display from $tmp/cwd and checks the working directory it prepared and the demo's log there.
command="$prefix/bin/celshade"
mkdir -p "$tmp/cwd" "$tmp/link"
ln -s "$command" "$tmp/link/celshade"
start() {
  local name=$1 run=$2 workdir=$3
  shift 3
  (cd "$tmp/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME "$@" timeout 60 "$run") >"$tmp/run.log" 2>&1
  if ! cmp -s "$source/scene/celVS.txt" "$workdir/celVS.txt"; then
    fail "$name: no copy of the shader in $workdir"
  fi
  local last
  last=$(tail -n 1 "$workdir/Error Log.txt" 2>/dev/null | tr -d '\r')
  [ "$last" = "<!> Direct3D Initiation Failed" ] || fail "$name: log in $workdir ends '$last'"
  if [ -n "$(ls -A "$tmp/cwd")" ]; then
    fail "$name: wrote into the caller's directory: $(ls -A "$tmp/cwd")"
    find "$tmp/cwd" -mindepth 1 -delete
  fi
}

start "XDG_DATA_HOME set" "$command" "$tmp/data/celshade" HOME="$tmp/home1" XDG_DATA_HOME="$tmp/data"
start "XDG_DATA_HOME unset" "$command" "$tmp/home2/.local/share/celshade" HOME="$tmp/home2"
start "XDG_DATA_HOME empty" "$command" "$tmp/home3/.local/share/celshade" HOME="$tmp/home3" XDG_DATA_HOME=
# A relative path is invalid there and is ignored.
start "XDG_DATA_HOME relative" "$command" "$tmp/home4/.local/share/celshade" HOME="$tmp/home4" XDG_DATA_HOME=data
start "through a symbolic link" "$tmp/link/celshade" "$tmp/home5/.local/share/celshade" HOME="$tmp/home5"

# An old shader in the working directory gives way to the installed one.
echo "vs.1.1" >"$tmp/data/celshade/celVS.txt"
start "over an earlier run" "$command" "$tmp/data/celshade" HOME="$tmp/home1" XDG_DATA_HOME="$tmp/data"

# Options reach the program and prepare nothing.
got=$(cd "$tmp/cwd" && env -u DISPLAY HOME="$tmp/home6" "$command" --version 2>&1)
[ "$got" = "celshade $version" ] || fail "celshade --version printed '$got'"
[ ! -e "$tmp/home6" ] || fail "celshade --version made a working directory"

[ "$failures" -eq 0 ] || exit 1
echo "the installation and its command hold"
