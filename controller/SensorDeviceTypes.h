// What the controller knows of each device type the machine information may name, in one table.
#pragma once

#include <string>

// A base style and the variant file that goes with it.
struct StylePair {
    const char* szStyle;
    const char* szDiversity;
};

struct DeviceTypeFacts {
    int nDeviceType;
    const char* szName;        // the DeviceType constant's name
    const StylePair* pStyles;  // the styles of channel 1, and of channel 2 unless that is the thermal sensor
    bool bThermalSecond;       // channel 2 is a thermal sensor
    bool bSingleThermal;       // the only sensor is thermal: it is channel 2, whatever channel the host gives
    bool bVideoChannelOne;     // the video module knows the thermal sensor as channel 1
    bool bLprRegime;           // a plate camera: without an infrared light it runs the LPR scheme regime
};

// The facts of an accepted device type; nullptr for any other.
const DeviceTypeFacts* deviceTypeFacts(int p_nDeviceType);

// Every accepted type as the check of the machine information names them when the type is none of them.
const std::string& acceptedDeviceTypesText();

// The styles of a channel of the device type; types not accepted get the dome styles on every channel.
const StylePair& stylePairOf(int p_nDeviceType, int p_nChannelID);
