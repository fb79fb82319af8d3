#!/usr/bin/env bash
# Checks the Debian packages that `cpack -G DEB` made in DIR: each package's files, what must stay out of
# it, its dependencies (from dpkg-shlibdeps and between the packages) and the library's SONAME.
# Usage: tests/packaging/check-debs.sh DIR
set -euo pipefail
dir=${1:?usage: check-debs.sh DIR}
failures=0
fail() {
    echo "check-debs: $*" >&2
    failures=$((failures + 1))
}

deb_of() {
    local found
    found=$(find "$dir" -maxdepth 1 -name "$1_*.deb" | head -n 1)
    [ -n "$found" ] || fail "no package $1 in $dir"
    echo "$found"
}

files_of() {
    dpkg-deb -c "$1" | awk '{print $6}'
}

# package | has (h) or lacks (l) | extended regular expression over `dpkg-deb -c` paths or the Depends field (d)
expectations='
libsensorcontroller1      h ^\./usr/lib/.*libsensorcontroller\.so\.1$
libsensorcontroller1      h ^\./usr/lib/.*libsensorcontroller\.so\.1\.[0-9]+\.[0-9]+$
libsensorcontroller1      h ^\./usr/lib/.*libsensorsim\.so\.1$
libsensorcontroller1      l \.so$
libsensorcontroller1      l ^\./usr/include/
libsensorcontroller1      d (^|, )libtinyxml2\.6\.2v5( |,|$)
libsensorcontroller1      d (^|, )libstdc\+\+6( |,|$)
libsensorcontroller1      d (^|, )libc6( |,|$)
libsensorcontroller-dev   h ^\./usr/include/sensorcontroller/ISensorController\.h$
libsensorcontroller-dev   h ^\./usr/include/sensorcontroller/sim/Sim\.h$
libsensorcontroller-dev   h ^\./usr/include/sensorcontroller/ia_ioctrl\.h$
libsensorcontroller-dev   h ^\./usr/lib/.*libsensorcontroller\.so$
libsensorcontroller-dev   h ^\./usr/lib/.*cmake/SensorController/SensorControllerConfig\.cmake$
libsensorcontroller-dev   h ^\./usr/lib/.*cmake/SensorController/SensorControllerTargets\.cmake$
libsensorcontroller-dev   h ^\./usr/lib/.*pkgconfig/sensorcontroller\.pc$
libsensorcontroller-dev   h ^\./usr/lib/.*pkgconfig/sensorsim\.pc$
libsensorcontroller-dev   l \.so\.1
libsensorcontroller-dev   d (^|, )libsensorcontroller1 \(= [0-9.]+\)
libsensorcontroller-dev   d (^|, )libtinyxml-dev( |,|$)
sensorctl                 h ^\./usr/bin/sensorctl$
sensorctl                 h ^\./usr/share/sensorcontroller/devices/plain/mnt/mtd/code/factory_setting/machineinfo\.ini$
sensorctl                 l ^\./usr/(lib|include)/
sensorctl                 d (^|, )libsensorcontroller1 \(= [0-9.]+\)
sensorctl                 d (^|, )libstdc\+\+6( |,|$)
sensorctl                 d (^|, )libmicrohttpd12( |,|$)
'
while read -r package kind pattern; do
    [ -n "$package" ] || continue
    deb=$(deb_of "$package")
    [ -n "$deb" ] || continue
    case $kind in
    h) grep -Eq -- "$pattern" <<<"$(files_of "$deb")" || fail "$package lacks a file matching $pattern" ;;
    l) ! grep -Eq -- "$pattern" <<<"$(files_of "$deb")" || fail "$package holds a file matching $pattern" ;;
    d) grep -Eq -- "$pattern" <<<"$(dpkg-deb -f "$deb" Depends)" ||
        fail "$package: Depends '$(dpkg-deb -f "$deb" Depends)' lacks $pattern" ;;
    esac
done <<<"$expectations"

# The packaged library carries the versioned SONAME and the shlibs file that dependants resolve it by.
lib_deb=$(deb_of libsensorcontroller1)
if [ -n "$lib_deb" ]; then
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$lib_deb" "$unpacked"
    dpkg-deb -e "$lib_deb" "$unpacked/DEBIAN"
    soname=$(objdump -p "$(find "$unpacked" -name 'libsensorcontroller.so.1.*' | head -n 1)" | awk '$1 == "SONAME" {print $2}')
    [ "$soname" = libsensorcontroller.so.1 ] || fail "SONAME is '$soname', not libsensorcontroller.so.1"
    grep -q '^libsensorcontroller 1 libsensorcontroller1' "$unpacked/DEBIAN/shlibs" 2>/dev/null ||
        fail "libsensorcontroller1 has no shlibs entry for libsensorcontroller 1"
fi

for deb in "$dir"/*.deb; do
    echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
done
[ "$failures" -eq 0 ] || { echo "check-debs: $failures fault(s)" >&2; exit 1; }
echo "check-debs: the packages hold what they must"
