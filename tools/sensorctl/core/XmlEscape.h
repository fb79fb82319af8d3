// Text from outside (a profile's names, a request's words) written into an XML document: markup characters as
// entities, and every character XML 1.0 cannot carry (C0 controls but tab, newline and carriage return,
// U+FFFE, U+FFFF) and every byte that is no UTF-8 as U+FFFD, so that the document stays well-formed and a
// strict reader (a VMS, a browser drawing an SVG) takes it.
#pragma once

#include <string>

namespace sensorctl {

std::string xmlEscape(const std::string& p_strText);

}  // namespace sensorctl
