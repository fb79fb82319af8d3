// The tools' one way to XML from a profile or a flash root: a bounded read (BoundedFile.h), and texts refused
// before TinyXML by the library's own rules (its parser recurses once per level).
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <optional>
#include <string>

#include "core/BoundedFile.h"

namespace sensorctl {

// Longest XML file the tools read, as long as the library lets a style file be.
constexpr size_t kMaxXmlFileSize = 4 * 1024 * 1024;

// What is wrong with a text, and where (1-based).
struct TextProblem {
    int nLine = 1;
    int nColumn = 1;
    std::string strText;
};

// The line and column of a byte offset of p_strText.
TextProblem problemAt(const std::string& p_strText, size_t p_nOffset, const std::string& p_strWhat);

// The first byte that is not part of well-formed UTF-8 (stray, overlong, surrogate, cut), if any.
std::optional<TextProblem> invalidUtf8(const std::string& p_strText);

// Parses p_strText as the library does (loadXmlText). A NUL inside, a text the library refuses before parsing
// (too deep, cut inside UTF-8) and one TinyXML rejects (its row, column and text) each give a problem.
std::optional<TextProblem> parseXml(TiXmlDocument& p_objDoc, const std::string& p_strText);

// Reads and parses an XML file; a failure "PATH: what" (with line and column when the text is at fault).
void loadXmlFile(const std::string& p_strPath, TiXmlDocument& p_objDoc);

}  // namespace sensorctl
