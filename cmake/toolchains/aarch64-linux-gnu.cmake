# 64-bit ARM Linux with Debian's cross compiler:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(SENSOR_CROSS_TRIPLET aarch64-linux-gnu)
set(SENSOR_CROSS_PROCESSOR aarch64)
set(SENSOR_CROSS_QEMU qemu-aarch64-static)
set(SENSOR_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
