#!/usr/bin/env bash
# The program's options through the real binary: for each command line, the exit status and what
# it prints on standard output and on standard error; and that none of them starts the demo,
# which would write "Error Log.txt" into the working directory (there is no display either).
# Usage: arguments_test.sh <celshade binary> <version>
set -uo pipefail
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

usage="Usage: celshade [--help | --version]"
failures=0

# run <expected status> <expected stdout> <expected stderr> <argument>...
# The expected outputs are whole texts; "HELP" stands for the help text, checked by its parts.
run() {
  local status=$1 out=$2 err=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" "$@" >stdout 2>stderr
  local got=$?
  local problems=()
  [ "$got" -eq "$status" ] || problems+=("exit status $got, expected $status")
  if [ "$out" = HELP ]; then
    [ "$(head -n 1 stdout)" = "$usage" ] || problems+=("help does not open with the usage line")
    grep -q -- '^  --help ' stdout && grep -q -- '^  --version ' stdout || problems+=("help lacks an option")
    grep -q 'Error Log.txt' stdout || problems+=("help does not say where the log goes")
  else
    [ "$(cat stdout)" = "$out" ] || problems+=("stdout '$(cat stdout)', expected '$out'")
  fi
  [ "$(cat stderr)" = "$err" ] || problems+=("stderr '$(cat stderr)', expected '$err'")
  [ ! -e "Error Log.txt" ] || problems+=("the demo started (it wrote its log)")
  if [ ${#problems[@]} -gt 0 ]; then
    printf 'FAIL: celshade%s\n' "$(printf " '%s'" "$@")"
    printf '  %s\n' "${problems[@]}"
    failures=$((failures + 1))
  fi
  rm -f "Error Log.txt"
}

unknown() { printf "celshade: unknown argument '%s'\n%s\nTry 'celshade --help' for more." "$1" "$usage"; }

run 0 "celshade $version" "" --version
run 0 HELP "" --help
run 0 HELP "" --version --help
run 0 HELP "" --help --version
run 2 "" "$(unknown -h)" -h
run 2 "" "$(unknown --helpx)" --helpx
run 2 "" "$(unknown --version=2)" --version=2
run 2 "" "$(unknown '')" ""
run 2 "" "$(unknown extra)" --help extra
run 2 "" "$(unknown extra)" extra --version
run 2 "" "$(unknown -- )" --

# A version that cannot be written is a failure, not a success with nothing printed.
env -u DISPLAY timeout 20 "$program" --version >/dev/full 2>stderr
got=$?
if [ "$got" -ne 1 ] || [ "$(cat stderr)" != "celshade: write error: No space left on device" ]; then
  echo "FAIL: celshade --version >/dev/full: exit status $got, stderr '$(cat stderr)'"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "all argument cases hold"
