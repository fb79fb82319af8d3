# A week in the life of the camera, bounded to seconds: the real controller lives seven simulated days of the
# streetlight curve in day/night scheme mode, with host traffic (sets, flushes, scheme and mode changes) and
# power cuts at random moments, each followed by a boot from the flash the cut left. It prints its figures
# and fails unless every acknowledged save is on the flash, no scheme file is torn and every boot came up in
# the scheme the timeline's rules give. Uses the build of stage 10. SENSOR_WEEK_CUTS and SENSOR_WEEK_DAYS
# make a longer run (README, "A week in the life").
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror
cmake --build build -j"$jobs" --target sensorctl
build/sensorctl day --device plain --curve streetlight --days "${SENSOR_WEEK_DAYS:-7}" --set 8000=2 \
    --traffic --power-cuts "${SENSOR_WEEK_CUTS:-12}" --seed "${SENSOR_WEEK_SEED:-1}" | grep '^week:'
