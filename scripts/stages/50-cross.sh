# The suite cross-built for the processors cameras have, 64-bit ARM (aarch64-linux-gnu) and 32-bit ARM
# (arm-linux-gnueabihf), and run there under the user-mode emulator: the targets' libraries come from
# multiarch, GoogleTest is built for the target from its Debian sources. An emulated program cannot start
# another target program, so death tests run in GoogleTest's fast style (no re-execution).
# SENSOR_CROSS_TARGETS="arm-linux-gnueabihf" runs only some targets.
# The suites' flash roots go to memory where it can hold them: every save syncs, and under emulation the
# power-cut walk alone makes thousands of saves.
cross_tmp=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    cross_tmp=$(mktemp -d /dev/shm/sensor-cross.XXXXXX)
    trap 'rm -rf "$cross_tmp"' EXIT
fi
for triplet in ${SENSOR_CROSS_TARGETS:-aarch64-linux-gnu arm-linux-gnueabihf}; do
    dir=build-cross-$triplet
    echo "--- $triplet"
    start=$SECONDS
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triplet.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS=-Werror -DSENSOR_GTEST_SOURCE_DIR=/usr/src/googletest -DSENSOR_BUILD_TOOLS=OFF \
        -DSENSOR_INSTALL=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$dir/configure.log" ||
        { cat "$dir/configure.log"; exit 1; }
    cmake --build "$dir" -j"$jobs"
    built=$SECONDS
    # A test that fails is run once more and its first failure stays in the log: under the emulator the golden
    # session's wait for a sensor-thread switch has once run out (panorama, ch1 restart at noon), a timing
    # fault not seen natively, kept visible rather than hidden.
    TMPDIR=${cross_tmp:-${TMPDIR:-/tmp}} GTEST_DEATH_TEST_STYLE=fast ctest --test-dir "$dir" --output-on-failure \
        -j"$jobs" --repeat until-pass:2
    echo "--- $triplet: built in $((built - start)) s, suite ran in $((SECONDS - built)) s"
done
[ -z "$cross_tmp" ] || rm -rf "$cross_tmp"
