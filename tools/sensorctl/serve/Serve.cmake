# serve: the settings page's HTTP server (libmicrohttpd). The page's files in ../web are built into the binary,
# so the page served is always the one the tool was built with. Included from tools/sensorctl/CMakeLists.txt.
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)

set(SENSORCTL_WEB_FILES index.html app.css app.js preview.js testcard.svg)
set(sensorctl_web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
list(TRANSFORM SENSORCTL_WEB_FILES PREPEND ${sensorctl_web_dir}/ OUTPUT_VARIABLE sensorctl_web_paths)
string(REPLACE ";" "," sensorctl_web_list "${SENSORCTL_WEB_FILES}")
set(sensorctl_web_cpp ${CMAKE_CURRENT_BINARY_DIR}/WebAssetsData.cpp)
add_custom_command(
  OUTPUT ${sensorctl_web_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUT=${sensorctl_web_cpp} -DWEB_DIR=${sensorctl_web_dir} -DFILES=${sensorctl_web_list}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/serve/EmbedWeb.cmake
  DEPENDS ${sensorctl_web_paths} ${CMAKE_CURRENT_SOURCE_DIR}/serve/EmbedWeb.cmake
  COMMENT "Embedding the settings page"
  VERBATIM)

set(SENSORCTL_SERVE_SOURCES
    serve/ApiDay.cpp
    serve/ApiDevice.cpp
    serve/ApiKey.cpp
    serve/ApiOnvif.cpp
    serve/ApiParams.cpp
    serve/ApiSchemes.cpp
    serve/ApiSim.cpp
    serve/DiscoveryResponder.cpp
    serve/ConnectionDeadline.cpp
    serve/HttpHost.cpp
    serve/HttpRoutes.cpp
    serve/JsonIo.cpp
    serve/ListenSocket.cpp
    serve/ServeCommand.cpp
    serve/SimClock.cpp
    serve/SiteGuard.cpp
    serve/StopSignals.cpp
    serve/SwitchWatch.cpp
    serve/WebAssets.cpp
    ${sensorctl_web_cpp})
set(SENSORCTL_SERVE_LIBRARIES PkgConfig::MICROHTTPD)
