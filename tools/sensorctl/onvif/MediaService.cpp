// Media: one video source and one profile per channel. The profile carries a video encoder configuration
// because a real client never finishes connecting without one; no stream exists, so the URIs are faults.
#include <cstdlib>
#include <cstring>

#include "Operations.h"
#include "core/Profile.h"
#include "core/Session.h"

namespace sensorctl::onvif {

namespace {

// Picture size in pixels and frames per second of one channel. The source list, the source
// configuration and the encoder configuration all take it from sourceFormat, so their answers
// agree for a channel.
struct SourceFormat {
    int nWidth;
    int nHeight;
    int nFps;
};

// The sensor's picture: a thermal module names its width; others are full HD.
SourceFormat sourceFormat(const OnvifContext& p_objContext, int p_nChannel)
{
    const ModuleConfigure& objModule = p_objContext.objSession.profile().module(p_nChannel);
    const int nThermal = moduleField(objModule.getDetail(), "thermalRes", 0);
    const int nFps = moduleField(objModule.getParameters(), "fps", 25);
    // Only the width is configured, and the height follows as 4:3: 640 gives 480, 384 gives 288.
    // The multiplication has to come first, because 3 / 4 alone is 0 in integers. A width of 0 or
    // less counts as not thermal.
    if (nThermal > 0) return {nThermal, nThermal * 3 / 4, nFps};
    return {1920, 1080, nFps};
}

// Writes the same configuration under the element name the caller needs:
// tt:VideoSourceConfiguration inside a profile, trt:Configurations in the list. The token is the
// same in both, so a client can match them.
void videoSourceConfiguration(XmlOut& p_objOut, const OnvifContext& p_objContext, int p_nChannel,
                              const char* p_szElement)
{
    const SourceFormat stFormat = sourceFormat(p_objContext, p_nChannel);
    p_objOut.open(p_szElement).attr("token", "VideoSourceConfig_" + std::to_string(p_nChannel));
    p_objOut.leaf("tt:Name", "Sensor " + std::to_string(p_nChannel)).leaf("tt:UseCount", "1");
    // The same token getVideoSources gives the channel, which ties this configuration to its
    // source.
    p_objOut.leaf("tt:SourceToken", sourceToken(p_nChannel));
    // The bounds start at the origin and span the full source size, so no part of the picture is
    // cropped.
    p_objOut.open("tt:Bounds")
        .attr("x", "0")
        .attr("y", "0")
        .attr("width", std::to_string(stFormat.nWidth))
        .attr("height", std::to_string(stFormat.nHeight))
        .close();
    p_objOut.close();
}

// Only the token, name, size and frame rate depend on the channel; the remaining values are
// constants. The resolution equals the source's, so the profile describes no scaling.
void videoEncoderConfiguration(XmlOut& p_objOut, const OnvifContext& p_objContext, int p_nChannel)
{
    const SourceFormat stFormat = sourceFormat(p_objContext, p_nChannel);
    p_objOut.open("tt:VideoEncoderConfiguration").attr("token", "VideoEncoderConfig_" + std::to_string(p_nChannel));
    p_objOut.leaf("tt:Name", "Preview " + std::to_string(p_nChannel)).leaf("tt:UseCount", "1");
    p_objOut.leaf("tt:Encoding", "JPEG");
    p_objOut.open("tt:Resolution")
        .leaf("tt:Width", std::to_string(stFormat.nWidth))
        .leaf("tt:Height", std::to_string(stFormat.nHeight))
        .close();
    p_objOut.leaf("tt:Quality", "5");
    p_objOut.open("tt:RateControl")
        .leaf("tt:FrameRateLimit", std::to_string(stFormat.nFps))
        .leaf("tt:EncodingInterval", "1")
        .leaf("tt:BitrateLimit", "0")
        .close();
    // Multicast stays open over the next two statements: the close() after the address ends
    // Address, and the one after AutoStart ends Multicast. Moving either would put Port and TTL
    // under the wrong parent.
    p_objOut.open("tt:Multicast");
    p_objOut.open("tt:Address").leaf("tt:Type", "IPv4").leaf("tt:IPv4Address", "0.0.0.0").close();
    p_objOut.leaf("tt:Port", "0").leaf("tt:TTL", "0").leaf("tt:AutoStart", "false").close();
    p_objOut.leaf("tt:SessionTimeout", "PT60S");
    p_objOut.close();
}

// Writes one complete profile, for both getProfiles and getProfile, so the list and the single
// answer can't differ except in the element name. The "fixed" attribute tells a client that the
// profile can't be deleted.
void mediaProfile(XmlOut& p_objOut, const OnvifContext& p_objContext, int p_nChannel, const char* p_szElement)
{
    p_objOut.open(p_szElement).attr("token", profileToken(p_nChannel)).attr("fixed", "true");
    p_objOut.leaf("tt:Name", "Channel " + std::to_string(p_nChannel));
    videoSourceConfiguration(p_objOut, p_objContext, p_nChannel, "tt:VideoSourceConfiguration");
    videoEncoderConfiguration(p_objOut, p_objContext, p_nChannel);
    p_objOut.close();
}

std::string childText(const SoapElement& p_objRequest, const std::string& p_strName)
{
    return requireChild(p_objRequest, p_strName).strText;
}

}  // namespace

// Writes into the caller's document instead of returning text, so the element can be placed inside
// another answer. The false values for snapshots and streaming agree with getStreamUri and
// getSnapshotUri, which end in a fault.
void mediaCapabilities(XmlOut& p_objOut, int p_nProfiles)
{
    p_objOut.open("trt:Capabilities").attr("SnapshotUri", "false").attr("Rotation", "false");
    p_objOut.open("trt:ProfileCapabilities").attr("MaximumNumberOfProfiles", std::to_string(p_nProfiles)).close();
    p_objOut.open("trt:StreamingCapabilities")
        .attr("RTPMulticast", "false")
        .attr("RTP_TCP", "false")
        .attr("RTP_RTSP_TCP", "false")
        .close();
    p_objOut.close();
}

std::string getMediaServiceCapabilities(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("trt:GetServiceCapabilitiesResponse");
    // Each channel has exactly one profile, so the channel count serves as the maximum number of
    // profiles.
    mediaCapabilities(objOut, p_objContext.nChannels);
    return objOut.str();
}

std::string getProfiles(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("trt:GetProfilesResponse");
    // Channels count from 1 and the last one is included, unlike the schemes of the imaging
    // presets, which count from 0. With 2 channels the profiles are those of channels 1 and 2.
    for (int nChannel = 1; nChannel <= p_objContext.nChannels; ++nChannel)
        mediaProfile(objOut, p_objContext, nChannel, "trt:Profiles");
    return objOut.str();
}

std::string getProfile(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = channelOfProfile(p_objContext, childText(p_objRequest, "ProfileToken"));
    XmlOut objOut;
    objOut.open("trt:GetProfileResponse");
    // The element is trt:Profile here but trt:Profiles in the list: the two responses name it
    // differently.
    mediaProfile(objOut, p_objContext, nChannel, "trt:Profile");
    return objOut.str();
}

std::string getVideoSources(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("trt:GetVideoSourcesResponse");
    for (int nChannel = 1; nChannel <= p_objContext.nChannels; ++nChannel) {
        const SourceFormat stFormat = sourceFormat(p_objContext, nChannel);
        objOut.open("trt:VideoSources").attr("token", sourceToken(nChannel));
        objOut.leaf("tt:Framerate", std::to_string(stFormat.nFps));
        // The first close() ends Resolution and the second ends VideoSources, so the next channel
        // starts a sibling element and not a nested one.
        objOut.open("tt:Resolution")
            .leaf("tt:Width", std::to_string(stFormat.nWidth))
            .leaf("tt:Height", std::to_string(stFormat.nHeight))
            .close()
            .close();
    }
    return objOut.str();
}

std::string getVideoSourceConfigurations(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("trt:GetVideoSourceConfigurationsResponse");
    for (int nChannel = 1; nChannel <= p_objContext.nChannels; ++nChannel)
        videoSourceConfiguration(objOut, p_objContext, nChannel, "trt:Configurations");
    return objOut.str();
}

std::string getStreamUri(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    // The channel is not used. The token is still resolved first, so a fault over the token itself
    // comes before the one about the missing stream.
    channelOfProfile(p_objContext, childText(p_objRequest, "ProfileToken"));
    // Every path ends in a throw, which is why a function returning a string has no return
    // statement.
    throw FaultError{
        unknownActionFault("this simulated camera has no video stream: its picture is the settings page's preview")};
}

std::string getSnapshotUri(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    // As in getStreamUri, the call is made for its check of the token and its result is dropped.
    channelOfProfile(p_objContext, childText(p_objRequest, "ProfileToken"));
    throw FaultError{
        unknownActionFault("this simulated camera takes no snapshots: its picture is the settings page's preview")};
}

}  // namespace sensorctl::onvif
