# Install rules: the libraries with their SONAME links, the public headers under include/sensorcontroller,
# the CMake package SensorController (targets SensorController::sensorcontroller and ::sensorsim) and the
# pkg-config files. Components: runtime (shared libraries), dev (headers, links, CMake and pkg-config files),
# tool (sensorctl with the device profiles).
include(CMakePackageConfigHelpers)

set(SENSOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/sensorcontroller)
set(SENSOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/SensorController)
set(SENSOR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(SENSOR_INSTALL_DEVICESDIR ${CMAKE_INSTALL_DATADIR}/sensorcontroller/devices)

set(installed_libraries sensorcontroller)
if(TARGET sensorsim)
  list(APPEND installed_libraries sensorsim)
endif()
foreach(target IN LISTS installed_libraries)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${SENSOR_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS ${installed_libraries} EXPORT SensorControllerTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)

install(FILES ${SENSORCONTROLLER_PUBLIC_HEADERS} ${SENSOR_PLATFORM_HEADERS} DESTINATION ${SENSOR_INSTALL_INCLUDEDIR}
        COMPONENT dev)
if(TARGET sensorsim)
  install(FILES ${SENSORSIM_PUBLIC_HEADERS} DESTINATION ${SENSOR_INSTALL_INCLUDEDIR}/sim COMPONENT dev)
endif()

install(EXPORT SensorControllerTargets NAMESPACE SensorController:: DESTINATION ${SENSOR_INSTALL_CMAKEDIR}
        COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SensorControllerConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/SensorControllerConfig.cmake INSTALL_DESTINATION ${SENSOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SensorControllerConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SensorControllerConfig.cmake ${PROJECT_BINARY_DIR}/SensorControllerConfigVersion.cmake
        DESTINATION ${SENSOR_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config files find the prefix from their own place, so a staged or relocated tree works as installed.
file(RELATIVE_PATH SENSOR_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${SENSOR_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" SENSOR_PC_TO_PREFIX "${SENSOR_PC_TO_PREFIX}")
foreach(target IN LISTS installed_libraries)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${target}.pc.in ${PROJECT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${target}.pc DESTINATION ${SENSOR_INSTALL_PKGCONFIGDIR} COMPONENT dev)
endforeach()

# The tool and the profiles it runs on (found at <bindir>/../share/sensorcontroller/devices).
if(TARGET sensorctl)
  # Installed anywhere, the tool finds the libraries installed beside it.
  set_target_properties(sensorctl PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS sensorctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/devices/ DESTINATION ${SENSOR_INSTALL_DEVICESDIR} COMPONENT tool)
endif()
