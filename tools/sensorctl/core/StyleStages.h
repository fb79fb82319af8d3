// The three stages of a channel's UI style: the base style file, the merged style (its variant blocks applied,
// written by the library at bring-up) and the adjusted style (getUIStyleFile: fitted to what the ISP offers).
#pragma once

#include <string>

#include "ISensorController.h"

namespace sensorctl {

class Session;

struct StyleStages {
    std::string strBaseFile;  // flash path of the base style
    std::string strBase;
    std::string strMergedFile;
    std::string strMerged;
    std::string strAdjusted;
};

// Reads the three stages of a brought-up channel. The base is the style file whose root element (name and
// attributes) the merged style carries: the merge keeps the base's root and changes only its tabs.
StyleStages readStyleStages(Session& p_objSession, int p_nChannel);

// The text as TinyXML prints it, so that stages compare line by line; the text itself when it does not parse.
std::string canonicalXml(const std::string& p_strText);

}  // namespace sensorctl
