# 32-bit ARM Linux (hard float) with Debian's cross compiler:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(SENSOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(SENSOR_CROSS_PROCESSOR arm)
set(SENSOR_CROSS_QEMU qemu-arm-static)
set(SENSOR_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
