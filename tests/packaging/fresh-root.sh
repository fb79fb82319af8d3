#!/usr/bin/env bash
# Installs the Debian packages in DIR into a fresh Debian root made by debootstrap from this machine's own
# package source, then builds the out-of-tree host there against the installed packages, once with
# find_package and once with pkg-config, and runs both on the installed device profile.
# Usage (as root): tests/packaging/fresh-root.sh DIR ROOT      ROOT is made anew and removed at the end
# Exits 2 when this machine cannot make the root (no package source reached), 1 on a fault of the packages.
set -euo pipefail
dir=$(cd "${1:?usage: fresh-root.sh DIR ROOT}" && pwd)
root=${2:?usage: fresh-root.sh DIR ROOT}
top=$(cd "$(dirname "$0")/../.." && pwd)

# The suite and mirror this machine installs from.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || { echo "fresh-root: /etc/os-release names no release codename" >&2; exit 2; }
mirror=$("$top/tests/packaging/apt-mirror.sh") || { echo "fresh-root: cannot tell where to fetch a root from" >&2; exit 2; }

rm -rf "$root"
trap 'umount -l "$root/proc" 2>/dev/null || true; rm -rf "$root"' EXIT
# A root that cannot be fetched (no network, mirror down) is the machine's limit; its last lines say which.
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { echo "fresh-root: debootstrap $suite from $mirror failed:" >&2; tail -n 5 "$root.debootstrap.log" >&2
      rm -f "$root.debootstrap.log"; exit 2; }
rm -f "$root.debootstrap.log"
[ ! -f /etc/resolv.conf ] || cp /etc/resolv.conf "$root/etc/resolv.conf"
# The tool finds its profiles from its own location, which it reads in /proc.
mount -t proc proc "$root/proc" || { echo "fresh-root: cannot mount /proc in the root" >&2; exit 2; }
mkdir -p "$root/tmp/debs" "$root/tmp/host"
cp "$dir"/*.deb "$root/tmp/debs/"
cp "$top"/examples/host/CMakeLists.txt "$top"/examples/host/main.cpp "$root/tmp/host/"

chroot "$root" /bin/bash -euo pipefail -c '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    # apt-get resolves the packages'"'"' own dependencies; the compilers are for the host build below.
    apt-get install -y -q --no-install-recommends /tmp/debs/*.deb >/tmp/install.log 2>&1 ||
        { tail -n 20 /tmp/install.log; exit 1; }
    apt-get install -y -q --no-install-recommends g++ cmake make >>/tmp/install.log 2>&1 ||
        { tail -n 20 /tmp/install.log; exit 1; }
    profile=/usr/share/sensorcontroller/devices/plain
    # The installed tool finds the installed profiles by itself.
    echo -n "sensorctl: "; sensorctl get 34 | grep -x "KEY_BRIGHTNESS=[0-9]*"
    cmake -S /tmp/host -B /tmp/host/build >/dev/null
    cmake --build /tmp/host/build >/dev/null
    echo -n "find_package: "; /tmp/host/build/sensorhost "$profile" | tail -n 1
    c++ -std=c++17 /tmp/host/main.cpp $(pkg-config --cflags --libs sensorcontroller sensorsim) -o /tmp/host/pc
    echo -n "pkg-config: "; /tmp/host/pc "$profile" | tail -n 1
'
echo "fresh-root: the packages install on a fresh $suite root and a host builds and runs against them"
