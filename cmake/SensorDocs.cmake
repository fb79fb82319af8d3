# The API reference: `cmake --build build --target doc` runs Doxygen over the controller's public headers into
# build/doc/html; any warning, an undocumented public name included, fails the target.
find_program(SENSOR_DOXYGEN doxygen)
set(SENSOR_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
set(SENSOR_DOC_INPUT)
foreach(header IN LISTS SENSORCONTROLLER_PUBLIC_HEADERS)
  string(APPEND SENSOR_DOC_INPUT " \"${header}\"")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
if(SENSOR_DOXYGEN)
  add_custom_target(doc COMMAND ${SENSOR_DOXYGEN} ${PROJECT_BINARY_DIR}/Doxyfile
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "API reference in ${SENSOR_DOC_DIR}/html" VERBATIM)
else()
  add_custom_target(doc COMMAND ${CMAKE_COMMAND} -E echo "doc: doxygen is not installed (Debian package doxygen)"
                    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
