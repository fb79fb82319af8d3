// The settings page's files (tools/sensorctl/web), built into the binary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sensorctl::serve {

struct WebAsset {
    const char* path;  // "/index.html"
    const unsigned char* data;
    std::size_t size;
};

// Every file of the page, as embedded at build time.
const std::vector<WebAsset>& webAssets();

// The file served for a request path ("/" is the page itself); nullptr when there is none.
const WebAsset* findWebAsset(const std::string& p_strPath);

// Content type by the file name's extension.
const char* webContentType(const std::string& p_strPath);

}  // namespace sensorctl::serve
