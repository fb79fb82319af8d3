# The controller's lock contracts checked by clang's thread-safety analysis (its warnings are errors), and the
# whole suite run on that build.
cmake -S . -B build-tsa -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DSENSOR_THREAD_SAFETY=ON \
    -DCMAKE_CXX_FLAGS="-Werror -gdwarf-4"
cmake --build build-tsa -j"$jobs"
# The export list is the g++ build's (stage 10): clang's library exports other standard template instances.
ctest --test-dir build-tsa --output-on-failure -j"$jobs" -E '^ExportedSymbols$'
