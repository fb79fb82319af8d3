# The controller's lock contracts checked by clang's thread-safety analysis (its warnings are errors), and the
# whole suite run on that build. Its build tree lies outside the source tree, as `cmake -S . -B /tmp/b` makes
# one, so the suite is held to pass from there too (one tree per checkout; SENSOR_TSA_BUILD names another).
tsa=${SENSOR_TSA_BUILD:-${TMPDIR:-/tmp}/sensorcontroller-tsa-$(printf '%s' "$PWD" | cksum | cut -d' ' -f1)}
cmake -S . -B "$tsa" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DSENSOR_THREAD_SAFETY=ON \
    -DCMAKE_CXX_FLAGS="-Werror -gdwarf-4"
cmake --build "$tsa" -j"$jobs"
# The export list is the g++ build's (stage 10): clang's library exports other standard template instances.
ctest --test-dir "$tsa" --output-on-failure -j"$jobs" -E '^ExportedSymbols$'
