#!/usr/bin/env bash
# Prints the Debian mirror this machine installs from: the first http(s) URI of its deb822 sources
# (sources.list.d/*.sources), else of its one-line sources (sources.list, sources.list.d/*.list).
# Usage: tests/packaging/apt-mirror.sh [APT_DIR]      (default /etc/apt)
# Exits 2 with the reason on standard error when the machine has none.
set -euo pipefail
apt=${1:-/etc/apt}
mirror=""
for file in "$apt"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # "URIs: a b" may list several; the first will do. A stanza with "Enabled: no" is not a source.
    mirror=$(awk 'BEGIN { RS = ""; FS = "\n" }
                  { on = 1; uri = ""
                    for (i = 1; i <= NF; i++) {
                        if ($i ~ /^Enabled:[[:space:]]*no/) on = 0
                        if ($i ~ /^URIs:/) { split($i, w, /[[:space:]]+/); uri = w[2] }
                    }
                    if (on && uri ~ /^https?:\/\//) { print uri; exit } }' "$file")
    [ -z "$mirror" ] || break
done
if [ -z "$mirror" ]; then
    for file in "$apt/sources.list" "$apt"/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI suite components; the options may hold blanks.
        mirror=$(sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]*\)\?\(https\?:\/\/[^[:space:]]\+\).*/\2/p' "$file" |
                 head -n 1)
        [ -z "$mirror" ] || break
    done
fi
[ -n "$mirror" ] || { echo "no http(s) Debian package source in $apt/sources.list or $apt/sources.list.d" >&2; exit 2; }
echo "$mirror"
