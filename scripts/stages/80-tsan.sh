# Races: a ThreadSanitizer build (clang) runs the stress suite (tests/internal/test_stress.cpp): host threads
# on both channels of a two-sensor camera against the sensor threads' schedule and day/night switching at a
# fast clock, cross-channel sync requests and joint bring-ups. Any report fails the stage.
# SENSOR_STRESS_MS sets how long the host threads run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j"$jobs" --target test_stress
SENSOR_STRESS_MS=${SENSOR_STRESS_MS:-3000} TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
    build-tsan/tests/test_stress
