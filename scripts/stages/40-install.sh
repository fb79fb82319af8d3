# What an integrator gets: the library installed into a staging prefix; the out-of-tree host in examples/host
# built against it with find_package and with pkg-config, and as a subproject the way the README prints it,
# each run on the simulated camera; the installed headers compiled one by one; the Debian packages with their
# file lists and dependencies, and installed into a fresh Debian root where this machine can make one; the
# symbol and header tests; the API reference.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror -DSENSOR_BUILD_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -R '^(ExportedSymbols|PublicHeaders)$'

out="$PWD/build/install-check"
rm -rf "$out"
mkdir -p "$out"
stage="$out/stage"
cmake --install build --prefix "$stage" >"$out/install.log"
libdir="$stage/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/CMakeCache.txt)"
profile="$stage/share/sensorcontroller/devices/plain"

echo "--- the installed tool on the installed profiles"
"$stage/bin/sensorctl" get 34 | grep -x "KEY_BRIGHTNESS=[0-9]*"

echo "--- host built with find_package(SensorController)"
cmake -S examples/host -B "$out/host-cmake" -DCMAKE_PREFIX_PATH="$stage" >"$out/host-cmake.log"
cmake --build "$out/host-cmake" -j"$jobs" >>"$out/host-cmake.log"
"$out/host-cmake/sensorhost" "$profile" | tail -n 1

echo "--- host built with pkg-config"
pc_flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs sensorcontroller sensorsim)
# shellcheck disable=SC2086
c++ -std=c++17 -Wall -Wextra -Werror examples/host/main.cpp $pc_flags -o "$out/sensorhost-pkgconfig"
LD_LIBRARY_PATH="$libdir" "$out/sensorhost-pkgconfig" "$profile" | tail -n 1

echo "--- host with the library as a subproject"
cmake -S examples/host -B "$out/host-subproject" -DSENSORCONTROLLER_SOURCE_DIR="$PWD" >"$out/host-subproject.log"
cmake --build "$out/host-subproject" -j"$jobs" >>"$out/host-subproject.log"
for part in sensorctl tests/test_apply; do
    if [ -e "$out/host-subproject/sensorcontroller/$part" ]; then
        echo "a subproject build made $part: the tools and tests must be off there" >&2
        exit 1
    fi
done
"$out/host-subproject/sensorhost" "$PWD/devices/plain" | tail -n 1

echo "--- installed headers, each on its own"
tinyxml_flags=$(pkg-config --cflags tinyxml)
(cd "$stage/include/sensorcontroller" && find . -name '*.h' | sed 's|^\./||' | sort) | while read -r header; do
    # shellcheck disable=SC2086
    echo "#include \"$header\"" | c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror -x c++ - \
        -I"$stage/include/sensorcontroller" $tinyxml_flags
done

echo "--- Debian packages"
rm -rf build/packages
(cd build && cpack -G DEB >"$out/cpack.log")
tests/packaging/check-debs.sh build/packages

# A fresh Debian root needs root and debootstrap; SENSOR_FRESH_ROOT=0 leaves it out.
if [ "${SENSOR_FRESH_ROOT:-1}" = 0 ]; then
    echo "no fresh root (SENSOR_FRESH_ROOT=0): the packages' file lists and dependencies were checked above"
elif [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null; then
    echo "--- packages installed into a fresh root"
    status=0
    tests/packaging/fresh-root.sh build/packages "$out/root" || status=$?
    if [ "$status" -eq 2 ]; then
        echo "no fresh root on this machine (the reason is above): the packages' file lists and dependencies were checked above"
    elif [ "$status" -ne 0 ]; then
        exit "$status"
    fi
else
    echo "no fresh root (needs root and debootstrap): the packages' file lists and dependencies were checked above"
fi

echo "--- API reference (every warning an error)"
cmake --build build --target doc
