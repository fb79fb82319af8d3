# Debian packages the build and the tests need; sourced by the run scripts.
SENSOR_PACKAGES="cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev libbenchmark-dev"

ensure_packages() {
    local missing=""
    for pkg in $SENSOR_PACKAGES; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="$missing $pkg"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing:$missing"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    else
        echo "Missing Debian packages. Run as root:"
        echo "  apt-get update && apt-get install -y$missing"
        exit 1
    fi
}
