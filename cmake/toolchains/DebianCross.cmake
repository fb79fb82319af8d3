# Common part of the toolchain files: Debian's cross compiler for SENSOR_CROSS_TRIPLET, the target's libraries
# and pkg-config files from multiarch (/usr/lib/<triplet>), and the programs run under the user-mode emulator,
# which finds the target's C library there too (no -L sysroot: the cross packages' C library is another copy).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SENSOR_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${SENSOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SENSOR_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SENSOR_CROSS_TRIPLET})

set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${SENSOR_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(SENSOR_CROSS_EMULATOR ${SENSOR_CROSS_QEMU})
if(SENSOR_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SENSOR_CROSS_EMULATOR})
endif()

