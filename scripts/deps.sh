# Debian packages the build and the tests need; sourced by the run scripts.
# Each concern lists its packages in scripts/packages/NAME.list (words; '#' starts a comment). A name without an
# architecture means the machine's own one; pkg:arch comes from another architecture (multiarch).

# The packages of the named lists (every list when none is named), each name once, in list order.
sensor_packages() {
    local dir list files=()
    dir="$(dirname "${BASH_SOURCE[0]}")/packages"
    if [ $# -eq 0 ]; then
        files=("$dir"/*.list)
    else
        for list in "$@"; do files+=("$dir/$list.list"); done
    fi
    sed -e 's/#.*//' "${files[@]}" | tr -s ' \t\n' '\n' | awk 'NF && !seen[$0]++' | tr '\n' ' '
}

# The names of $@ that no installed package satisfies: an installed package of that name and architecture
# (or of architecture all), or an installed package of that architecture that provides the name.
missing_packages() {
    local native
    native=$(dpkg --print-architecture)
    # shellcheck disable=SC2016
    dpkg-query -W -f='${Package}\t${Architecture}\t${Status}\t${Provides}\n' 2>/dev/null |
        awk -F'\t' -v native="$native" -v wanted="$*" '
            $3 ~ / installed$/ {
                have[$1 ":" $2] = 1
                n = split($4, provided, /, */)
                for (i = 1; i <= n; i++) {
                    name = provided[i]; sub(/ .*/, "", name); sub(/:.*/, "", name)
                    if (name != "") have[name ":" $2] = 1
                }
            }
            END {
                n = split(wanted, names, " ")
                for (i = 1; i <= n; i++) {
                    name = names[i]; arch = native
                    if (index(name, ":")) { arch = substr(name, index(name, ":") + 1); name = substr(name, 1, index(name, ":") - 1) }
                    if (!have[name ":" arch] && !have[name ":all"] && !printed[names[i]]++) print names[i]
                }
            }'
}

ensure_packages() {
    local missing pkg arch arches=""
    # shellcheck disable=SC2046
    missing=$(missing_packages ${1:-$(sensor_packages)} | tr '\n' ' ')
    missing=${missing% }
    [ -z "$missing" ] && return 0
    # dpkg must know a foreign architecture before apt looks for its packages.
    for pkg in $missing; do
        case $pkg in *:*)
            arch=${pkg##*:}
            if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                case " $arches " in *" $arch "*) ;; *) arches="$arches $arch" ;; esac
            fi ;;
        esac
    done
    if [ "$(id -u)" -eq 0 ]; then
        for arch in $arches; do dpkg --add-architecture "$arch"; done
        echo "Installing: $missing"
        apt-get update
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    else
        local command=""
        for arch in $arches; do command="${command}dpkg --add-architecture $arch && "; done
        echo "Missing Debian packages. Run as root (one command):"
        echo "  ${command}apt-get update && apt-get install -y $missing"
        exit 1
    fi
}
