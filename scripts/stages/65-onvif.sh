# Real ONVIF clients against `sensorctl serve` on every shipped profile's channels, each change checked in the
# controller through the page's API: python3-zeep in strict mode on ../shared/onvif/wsdl with every answer checked
# against the XSD, bad input and persistence across a restart, and every captured request of five real clients
# replayed with its answer checked against the XSD (both skipped, saying so, where those files are absent);
# GetOptions against `sensorctl list` on the same root; Debian's libonvif through its C API; onvif-util finding
# the camera by WS-Discovery in a network namespace of its own, the README's session among them; npm onvif. About a minute after the build (npm ci fetches onvif once).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror
cmake --build build -j"$jobs" --target sensorctl
export SENSORCTL="$PWD/build/sensorctl"
/usr/bin/python3 tests/onvif/clients/zeep_client.py
/usr/bin/python3 tests/onvif/clients/replay_captures.py
/usr/bin/python3 tests/onvif/clients/options_list.py
/usr/bin/python3 tests/onvif/clients/libonvif_client.py
/usr/bin/python3 tests/onvif/clients/onvif_util_client.py
(
    cd tests/onvif/clients/node
    npm ci --no-audit --no-fund --loglevel=error
    node agsh_client.mjs
)
