# Soak: bring-up cycles and factory resets of one controller and of both channels of a two-sensor camera,
# under AddressSanitizer's LeakSanitizer, with heap, resident memory, descriptors and threads checked flat
# (tests/test_soak.cpp). Shares the sanitizer build of stage 20; no quarantine, so freed memory is reused and
# resident memory means what it says. SENSOR_SOAK_CYCLES sets the cycles of each of its two tests.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSENSOR_SANITIZE=ON
cmake --build build-asan -j"$jobs" --target test_soak
SENSOR_SOAK_CYCLES=${SENSOR_SOAK_CYCLES:-500} \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0 \
    build-asan/tests/test_soak
