// The one way texts reach TinyXML: every style, variant and merged text the library parses goes through
// parseXmlText, which refuses what TinyXML cannot parse safely and names the text's source in its checks.
#pragma once

#include <cstddef>

#include <tinyxml.h>

// Deepest element nesting the library parses. Real styles nest a handful of levels; TinyXML's parser,
// its printer and our own walks recurse once per level, so a deeper text could exhaust a host thread's stack.
constexpr unsigned kMaxXmlDepth = 64;

// Element nesting depth of the first p_nLen bytes; counting stops once it exceeds p_nStopAbove.
// Comments, CDATA sections, declarations and quoted attribute values do not nest.
unsigned xmlNestingDepth(const char* p_szText, size_t p_nLen, unsigned p_nStopAbove);

// True when a UTF-8 lead byte near the end announces more bytes than the text has left: TinyXML steps over
// the whole announced sequence and would read past the text's end.
bool utf8CutAtEnd(const char* p_szText, size_t p_nLen);

// Parses the NUL-terminated p_szText (UTF-8) into p_objDoc; true when it parsed without error. A null text,
// a text cut inside a UTF-8 sequence, one nested deeper than kMaxXmlDepth and one TinyXML rejects are each
// reported by a check naming p_szSource (a file name, or what the text is), with TinyXML's row, column and
// error text for a rejected one. TinyXML parses a copy followed by enough NULs that no step can leave it.
bool parseXmlText(TiXmlDocument& p_objDoc, const char* p_szText, const char* p_szSource);
