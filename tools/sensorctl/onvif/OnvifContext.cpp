// Tokens of sources and profiles, and required elements.
#include "OnvifContext.h"

#include <cstdlib>

namespace sensorctl::onvif {

namespace {
// The channel a "<prefix><N>" token names, 0 when it names none of the device's channels.
int channelOfToken(const OnvifContext& p_objContext, const std::string& p_strToken, const std::string& p_strPrefix)
{
    if (0 != p_strToken.compare(0, p_strPrefix.size(), p_strPrefix)) return 0;
    const std::string strNumber = p_strToken.substr(p_strPrefix.size());
    if (strNumber.empty() || strNumber.size() > 3 || strNumber.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int nChannel = atoi(strNumber.c_str());
    return nChannel >= 1 && nChannel <= p_objContext.nChannels ? nChannel : 0;
}
}  // namespace

std::string sourceToken(int p_nChannel)
{
    return "VideoSource_" + std::to_string(p_nChannel);
}

std::string profileToken(int p_nChannel)
{
    return "Profile_" + std::to_string(p_nChannel);
}

int channelOfSource(const OnvifContext& p_objContext, const std::string& p_strToken)
{
    const int nChannel = channelOfToken(p_objContext, p_strToken, "VideoSource_");
    if (0 == nChannel)
        throw FaultError{
            noSourceFault("no video source '" + p_strToken + "': this camera has VideoSource_1" +
                          (p_objContext.nChannels > 1 ? " to VideoSource_" + std::to_string(p_objContext.nChannels)
                                                      : std::string()))};
    return nChannel;
}

int channelOfProfile(const OnvifContext& p_objContext, const std::string& p_strToken)
{
    const int nChannel = channelOfToken(p_objContext, p_strToken, "Profile_");
    if (0 == nChannel) throw FaultError{noProfileFault("no media profile '" + p_strToken + "'")};
    return nChannel;
}

int moduleField(const std::string& p_strText, const char* p_szName, int p_nDefault)
{
    const std::string strNeedle = std::string("(") + p_szName + "=";
    const std::size_t nAt = p_strText.find(strNeedle);
    if (std::string::npos == nAt) return p_nDefault;
    const int nValue = atoi(p_strText.c_str() + nAt + strNeedle.size());
    return nValue > 0 && nValue <= 100000 ? nValue : p_nDefault;
}

const SoapElement* onlyChild(const SoapElement& p_objParent, const std::string& p_strName)
{
    const SoapElement* pFound = nullptr;
    for (const SoapElement& objChild : p_objParent.vecChildren) {
        if (objChild.strName != p_strName) continue;
        if (pFound)
            throw FaultError{invalidArgValFault(p_objParent.strName + " gives its " + p_strName +
                                                " element more than once; nothing was changed")};
        pFound = &objChild;
    }
    return pFound;
}

const SoapElement& requireChild(const SoapElement& p_objParent, const std::string& p_strName)
{
    if (const SoapElement* pChild = onlyChild(p_objParent, p_strName)) return *pChild;
    throw FaultError{invalidArgsFault(p_objParent.strName + " lacks its " + p_strName + " element")};
}

}  // namespace sensorctl::onvif
