# Soak: bring-up cycles and factory resets of one controller and of both channels of a two-sensor camera,
# under LeakSanitizer, with heap, resident memory, descriptors and threads checked flat (tests/test_soak.cpp).
# SENSOR_SOAK_CYCLES sets the cycles of each of its two tests.
cmake -S . -B build-lsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-fsanitize=leak -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=leak -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=leak
cmake --build build-lsan -j"$jobs" --target test_soak
SENSOR_SOAK_CYCLES=${SENSOR_SOAK_CYCLES:-300} LSAN_OPTIONS=detect_leaks=1:exitcode=23 build-lsan/tests/test_soak
