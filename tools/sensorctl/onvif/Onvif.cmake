# onvif: the ONVIF services (SOAP reading and writing, Device, Media, Imaging, authentication) as a library of
# their own, so that their tests run them without a server. Included from tools/sensorctl/CMakeLists.txt.
set(SENSORCTL_ONVIF_SOURCES
    onvif/DeviceService.cpp
    onvif/Digest.cpp
    onvif/Discovery.cpp
    onvif/ImagingFocus.cpp
    onvif/ImagingMap.cpp
    onvif/ImagingPresets.cpp
    onvif/ImagingSettings.cpp
    onvif/MediaService.cpp
    onvif/OnvifContext.cpp
    onvif/OnvifService.cpp
    onvif/Operations.cpp
    onvif/SoapTree.cpp
    onvif/SoapWriter.cpp
    onvif/UsernameToken.cpp)
add_library(sensorctlonvif STATIC ${SENSORCTL_ONVIF_SOURCES})
target_link_libraries(sensorctlonvif PUBLIC sensorctlcore PkgConfig::TINYXML)
if(PROJECT_VERSION)
  target_compile_definitions(sensorctlonvif PRIVATE SENSORCTL_VERSION="${PROJECT_VERSION}")
endif()
