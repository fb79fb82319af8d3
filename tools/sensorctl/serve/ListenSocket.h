// The listening socket of the server, bound before the HTTP library sees it, and the names under which a
// request may reach it (what its Host header may say).
#pragma once

#include <string>
#include <vector>

namespace sensorctl::serve {

struct ListenSocket {
    int fd = -1;
    int nPort = 0;
    std::string strUrlHost;             // the address as given, as a URL writes it; for a wildcard one of
                                        // the machine's own that others reach
    bool bNetwork = false;              // other machines may connect (not a loopback address)
    std::vector<std::string> vecNames;  // what a Host header may name
};

// Binds and listens on p_strAddress:p_nPort (0 = a free port). False with one line in p_strError.
// The names are the address as given and its numeric form; on a loopback address also "localhost"; on a
// wildcard address every address of this machine's interfaces.
bool openListenSocket(const std::string& p_strAddress, int p_nPort, ListenSocket& p_stOut, std::string& p_strError);

}  // namespace sensorctl::serve
