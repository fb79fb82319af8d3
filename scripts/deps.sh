# Debian packages the build and the tests need; sourced by the run scripts.
# Each concern lists its packages in scripts/packages/*.list (words; '#' starts a comment).
sensor_packages() {
    local dir
    dir="$(dirname "${BASH_SOURCE[0]}")/packages"
    sed -e 's/#.*//' "$dir"/*.list | tr -s ' \t\n' ' '
}

ensure_packages() {
    local missing="" pkg
    for pkg in ${1:-$(sensor_packages)}; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="$missing $pkg"
    done
    [ -z "$missing" ] && return 0
    # A package named pkg:arch comes from another architecture (multiarch): dpkg must know it before apt looks.
    local arch arches=""
    for pkg in $missing; do
        case $pkg in *:*) arch=${pkg##*:}; dpkg --print-foreign-architectures | grep -qx "$arch" || arches="$arches $arch" ;; esac
    done
    if [ "$(id -u)" -eq 0 ]; then
        for arch in $arches; do dpkg --add-architecture "$arch"; done
        echo "Installing:$missing"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    else
        echo "Missing Debian packages. Run as root:"
        for arch in $arches; do echo "  dpkg --add-architecture $arch"; done
        echo "  apt-get update && apt-get install -y$missing"
        exit 1
    fi
}
