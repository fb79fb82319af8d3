#!/usr/bin/env bash
# tests/packaging/apt-mirror.sh on small apt folders: the deb822 form, the classic one-line sources.list, options
# in brackets, a disabled stanza, and a machine with no usable source.
# Usage: tests/packaging/test_apt_mirror.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED FILE=TEXT...     EXPECTED "-" means exit 2 with a reason
case_() {
    local name=$1 expected=$2 file dir="$work/$1"
    shift 2
    mkdir -p "$dir/sources.list.d"
    for file in "$@"; do printf '%b\n' "${file#*=}" >"$dir/${file%%=*}"; done
    local out status
    out=$("$here/apt-mirror.sh" "$dir" 2>"$work/err")
    status=$?
    if [ "$expected" = - ]; then
        if [ "$status" -ne 2 ] || [ ! -s "$work/err" ]; then
            echo "FAIL: $name: exit $status, output '$out', expected exit 2 with a reason"
            failures=$((failures + 1))
        fi
    elif [ "$status" -ne 0 ] || [ "$out" != "$expected" ]; then
        echo "FAIL: $name: exit $status, '$out' $(cat "$work/err"), expected '$expected'"
        failures=$((failures + 1))
    fi
}

case_ deb822 http://deb.debian.org/debian \
    "sources.list.d/debian.sources=Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main"
case_ classic-one-line http://ftp.de.debian.org/debian \
    "sources.list=# from the installer\ndeb http://ftp.de.debian.org/debian bookworm main\ndeb-src http://x.example/debian bookworm main"
case_ options-in-brackets https://mirror.example.org/debian \
    "sources.list=deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://mirror.example.org/debian bookworm main"
case_ disabled-stanza http://second.example/debian \
    "sources.list.d/a.sources=Types: deb\nURIs: http://first.example/debian\nEnabled: no\n\nTypes: deb\nURIs: http://second.example/debian http://third.example/debian\nSuites: bookworm"
case_ deb822-before-one-line http://new.example/debian \
    "sources.list=deb http://old.example/debian bookworm main" \
    "sources.list.d/debian.sources=Types: deb\nURIs: http://new.example/debian\nSuites: bookworm"
case_ no-network-source - \
    "sources.list=deb cdrom:[Debian 12]/ bookworm main\n# deb http://commented.example/debian bookworm main"
case_ nothing-at-all -

[ "$failures" -eq 0 ] && echo "test_apt_mirror: all cases passed"
[ "$failures" -eq 0 ]
