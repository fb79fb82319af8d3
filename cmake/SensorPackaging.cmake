# Debian packages from the install components: `cpack -G DEB` in the build directory makes
#   libsensorcontroller1      the shared libraries (controller and simulated camera)
#   libsensorcontroller-dev   headers, development links, CMake package and pkg-config files
#   sensorctl                 the tool and the device profiles
# Their library dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME sensorcontroller)
set(CPACK_PACKAGE_VENDOR "sensorcontroller developers")
set(CPACK_PACKAGE_CONTACT "sensorcontroller developers <sensorcontroller@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET sensorctl)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SENSOR_DEBIAN_ARCH})
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libsensorcontroller${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "image-sensor controller of a network camera, shared libraries
 libsensorcontroller drives the image parameters, schemes, styles and lens controls of a camera's
 channels; libsensorsim is the simulated camera it runs on off the device.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libsensorcontroller-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtinyxml-dev, pkg-config")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "image-sensor controller of a network camera, development files
 Headers, the CMake package SensorController and the pkg-config modules sensorcontroller and sensorsim.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME sensorctl)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "image-sensor controller of a network camera, command-line tool
 sensorctl runs the controller on the simulated camera with the sample device profiles.")

include(CPack)
