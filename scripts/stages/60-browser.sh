# The settings page of `sensorctl serve` in headless Chromium: each profile's page against its adjusted style,
# changes made on the page checked in the simulated ISP and on flash. Screenshots of every profile's page are
# kept in build/browser-artifacts. About 10 s after the build (npm ci fetches playwright-core once; its pinned
# version runs on Debian 12's Node.js 18, which tests/browser/engines.test.mjs holds).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror -DSENSOR_BUILD_TESTS=ON
cmake --build build -j"$jobs" --target sensorctl
(
    cd tests/browser
    npm ci --no-audit --no-fund --loglevel=error
    SENSORCTL="$PWD/../../build/sensorctl" SENSOR_ARTIFACTS="$PWD/../../build/browser-artifacts" \
        node --test --test-concurrency=1
)
