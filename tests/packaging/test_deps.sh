#!/usr/bin/env bash
# The run scripts' package check (scripts/deps.sh) against a fake dpkg database: which names count as installed,
# what an ordinary user is told to run, and what root runs. dpkg-query, dpkg, id and apt-get are stand-ins on
# PATH that read the fake database and record what they were asked.
# Usage: tests/packaging/test_deps.sh [SOURCE_DIR]
set -uo pipefail
top=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# Stand-ins. The database is lines of package, architecture, status and provides, tab-separated.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
cat "$FAKE_DB"
EOF
cat >"$work/bin/dpkg" <<'EOF'
#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$FAKE_FOREIGN" ;;
  --add-architecture) echo "dpkg $*" >>"$FAKE_LOG" ;;
  *) exit 2 ;;
esac
EOF
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
EOF
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" FAKE_DB="$work/db" FAKE_FOREIGN="$work/foreign" FAKE_LOG="$work/log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# db LINE... : the fake database, one line per package, "name/arch/status/provides".
db() { printf '%s\n' "$@" | tr '/' '\t' >"$FAKE_DB"; }

# Which wanted names are missing, for one database each.
#   case name | database lines (';' between them) | wanted | missing
while IFS='|' read -r name lines wanted expected; do
    [ -n "$name" ] || continue
    IFS=';' read -r -a rows <<<"$lines"
    db "${rows[@]}"
    got=$( . "$top/scripts/deps.sh" && missing_packages $wanted | tr '\n' ' ')
    [ "${got% }" = "$expected" ] || fail "$name: missing '${got% }', expected '$expected'"
done <<'EOF'
another architecture's copy is not the native one|libtinyxml-dev/armhf/install ok installed/|libtinyxml-dev|libtinyxml-dev
the native one is|libtinyxml-dev/amd64/install ok installed/|libtinyxml-dev|
an explicit architecture wants that one|libtinyxml-dev/amd64/install ok installed/|libtinyxml-dev:armhf libtinyxml-dev:amd64|libtinyxml-dev:armhf
all three architectures|libtinyxml-dev/amd64/install ok installed/;libtinyxml-dev/armhf/install ok installed/|libtinyxml-dev libtinyxml-dev:armhf libtinyxml-dev:arm64|libtinyxml-dev:arm64
architecture all serves every architecture|nlohmann-json3-dev/all/install ok installed/|nlohmann-json3-dev|
a package another one provides|nodejs/amd64/install ok installed/nodejs-dev, npm (= 10.0.0)|npm nodejs|
what a foreign package provides is not native|nodejs/arm64/install ok installed/npm|npm|npm
only configuration files left is not installed|cmake/amd64/deinstall ok config-files/|cmake|cmake
a held package is installed|cmake/amd64/hold ok installed/|cmake|
a name asked twice is missing once|///|g++ make g++|g++ make
EOF

# What an ordinary user is told: one line to paste, each name once, the architectures dpkg must learn first.
: >"$FAKE_FOREIGN"
db "make/amd64/install ok installed/"
export FAKE_UID=1000
out=$( . "$top/scripts/deps.sh" && ensure_packages "g++ make libtinyxml-dev:armhf g++ libtinyxml-dev:arm64 libtinyxml-dev:armhf" 2>&1)
status=$?
expected="Missing Debian packages. Run as root (one command):
  dpkg --add-architecture armhf && dpkg --add-architecture arm64 && apt-get update && apt-get install -y g++ libtinyxml-dev:armhf libtinyxml-dev:arm64"
[ "$status" -eq 1 ] || fail "an ordinary user's missing packages exit $status, expected 1"
[ "$out" = "$expected" ] || fail "an ordinary user is told:
$out
expected:
$expected"

# An architecture dpkg knows already is not added again.
echo armhf >"$FAKE_FOREIGN"
out=$( . "$top/scripts/deps.sh" && ensure_packages "libtinyxml-dev:armhf" 2>&1)
[ "$out" = "Missing Debian packages. Run as root (one command):
  apt-get update && apt-get install -y libtinyxml-dev:armhf" ] || fail "a known architecture: $out"

# Root gets them installed: the architecture added, then the names once each.
: >"$FAKE_FOREIGN"; : >"$FAKE_LOG"
export FAKE_UID=0
( . "$top/scripts/deps.sh" && ensure_packages "libtinyxml-dev make libtinyxml-dev:armhf make" ) >/dev/null 2>&1 ||
    fail "root's install failed"
expected="dpkg --add-architecture armhf
apt-get update
apt-get install -y libtinyxml-dev libtinyxml-dev:armhf"
[ "$(cat "$FAKE_LOG")" = "$expected" ] || fail "root ran:
$(cat "$FAKE_LOG")
expected:
$expected"

# Nothing missing: nothing printed, nothing run, success.
: >"$FAKE_LOG"
db "make/amd64/install ok installed/"
out=$( . "$top/scripts/deps.sh" && ensure_packages "make" 2>&1) || fail "nothing missing still failed: $out"
[ -z "$out$(cat "$FAKE_LOG")" ] || fail "nothing missing still printed or ran: $out $(cat "$FAKE_LOG")"

# The two README commands on a machine with nothing installed, as an ordinary user: the demo asks only for the
# library's and the tool's packages, the test command for everything with its architectures; each name once.
db "///"
export FAKE_UID=1000
for script in run-demo run-tests; do
    out=$(cd "$work" && "$top/scripts/$script" 2>&1)
    line=$(printf '%s\n' "$out" | sed -n 's/^  //p')
    names=$(printf '%s\n' "${line##*apt-get install -y }" | tr ' ' '\n')
    [ -n "$names" ] || { fail "$script printed no install line: $out"; continue; }
    repeated=$(printf '%s\n' "$names" | sort | uniq -d | tr '\n' ' ')
    [ -z "$repeated" ] || fail "$script names these twice: $repeated"
    case $script in
    run-demo)
        for unwanted in libgtest-dev chromium npm qemu-user-static clang doxygen valgrind libbenchmark-dev; do
            printf '%s\n' "$names" | grep -qx "$unwanted" && fail "run-demo asks for $unwanted, which the demo does not need"
        done
        case $line in *:*|*dpkg*) fail "run-demo asks for another architecture: $line" ;; esac
        for needed in cmake g++ libtinyxml-dev libcli11-dev libedit-dev; do
            printf '%s\n' "$names" | grep -qx "$needed" || fail "run-demo does not ask for $needed"
        done ;;
    run-tests)
        for needed in libgtest-dev chromium nodejs npm libtinyxml-dev:armhf libtinyxml-dev:arm64; do
            printf '%s\n' "$names" | grep -qx "$needed" || fail "run-tests does not ask for $needed"
        done
        case $line in "dpkg --add-architecture "*" && apt-get update && apt-get install -y "*) ;;
                      *) fail "run-tests' line does not add the architectures first: $line" ;; esac ;;
    esac
done

[ "$failures" -eq 0 ] && echo "test_deps: all cases passed"
[ "$failures" -eq 0 ]
