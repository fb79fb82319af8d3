/*
 * Turns what a user types into a key number, and a key number into a name and flags. resolveKey
 * tries a number, then a constant name, then the labels of a style if one is given, and the first
 * match wins. requireKey builds on it and turns no match into a usage error with suggestions.
 * Names and flags are looked up in the library's catalogue at each call; nothing is cached here.
 */
#include "core/Keys.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "SensorKeyInfo.h"
#include "core/ExitCodes.h"
#include "core/Style.h"
#include "core/Suggest.h"

namespace sensorctl {

namespace {

std::optional<u32> parseKeyNumber(const std::string& p_strText)
{
    // Checked first because strtoul alone would accept leading blanks and a sign: " 34" and "-1"
    // are not numbers here, while "034" is decimal 34.
    if (p_strText.empty() ||
        !std::all_of(p_strText.begin(), p_strText.end(), [](unsigned char c) { return isdigit(c); }))
        return std::nullopt;
    errno = 0;
    const unsigned long nValue = strtoul(p_strText.c_str(), nullptr, 10);
    // errno catches what overflows unsigned long, the comparison what fits a 64-bit long but not a
    // u32: 4294967295 passes, 4294967296 does not.
    if (0 != errno || nValue > 0xffffffffUL) return std::nullopt;
    return static_cast<u32>(nValue);
}

}  // namespace

KeyFacts keyFacts(u32 p_nKey)
{
    KeyFacts stFacts;
    const SensorKeyInfo* pInfo = sensorKeyInfo(p_nKey);
    // An unknown key keeps the defaults, so bNoMapRow is false for it too; look at bKnown before
    // relying on the flags.
    if (nullptr == pInfo) return stFacts;
    stFacts.bKnown = true;
    stFacts.strName = nullptr != pInfo->szName ? pInfo->szName : "";
    stFacts.bStoredOnly = 0 != (pInfo->nFlags & SENSOR_KEY_FLAG_STORED_ONLY);
    stFacts.bNoMapRow = 0 == (pInfo->nFlags & SENSOR_KEY_FLAG_MAP_ROW);
    stFacts.bVideo = 0 != (pInfo->nFlags & SENSOR_KEY_FLAG_TO_VIDEO);
    return stFacts;
}

std::string keyName(u32 p_nKey)
{
    const KeyFacts stFacts = keyFacts(p_nKey);
    return stFacts.strName.empty() ? std::to_string(p_nKey) : stFacts.strName;
}

std::vector<u32> catalogueKeys()
{
    const SensorKeyInfo* pTable = nullptr;
    const size_t nCount = sensorKeyCatalogue(&pTable);
    std::vector<u32> vecKeys;
    for (size_t i = 0; i < nCount; ++i) vecKeys.push_back(pTable[i].nKey);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(vecKeys.begin(), vecKeys.end());
    vecKeys.erase(std::unique(vecKeys.begin(), vecKeys.end()), vecKeys.end());
    return vecKeys;
}

std::optional<u32> resolveKey(const std::string& p_strText, const Style* p_pStyle)
{
    // A number is taken as it is, without asking whether the catalogue lists it; callers that need
    // a known key must check that themselves.
    if (const std::optional<u32> optNumber = parseKeyNumber(p_strText)) return optNumber;
    // The catalogue compares C strings: a NUL would end the name early.
    if (p_strText.empty() || std::string::npos != p_strText.find('\0')) return std::nullopt;
    if (const SensorKeyInfo* pInfo = sensorKeyInfoByName(p_strText.c_str())) return pInfo->nKey;
    if (nullptr == p_pStyle) return std::nullopt;
    const std::vector<const StyleParam*> vecParams = p_pStyle->paramsByName(p_strText);
    if (vecParams.empty()) return std::nullopt;
    if (1 == vecParams.size()) return vecParams.front()->nId;
    std::string strKeys;
    for (size_t i = 0; i < vecParams.size(); ++i) {
        const std::vector<std::string> vecNames = p_pStyle->namesOf(*vecParams[i]);
        // Joins the matches as a sentence would: two as "A and B", three as "A, B and C". Each
        // shows its number, its constant and, if it has one, its first style name.
        strKeys += std::string(0 == i                      ? ""
                               : i + 1 == vecParams.size() ? " and "
                                                           : ", ") +
                   std::to_string(vecParams[i]->nId) + " " + keyName(vecParams[i]->nId) +
                   (vecNames.empty() ? "" : " (" + vecNames.front() + ")");
    }
    throw usageError("'" + p_strText + "' names " + std::to_string(vecParams.size()) + " keys: " + strKeys +
                     "; give its group before the label, or the number or constant");
}

u32 requireKey(const std::string& p_strText, const Style* p_pStyle)
{
    // A label that stands for several keys throws out of resolveKey, so the suggestions below
    // serve only texts that match nothing.
    const std::optional<u32> optKey = resolveKey(p_strText, p_pStyle);
    if (optKey) return *optKey;
    std::vector<std::string> vecNames;
    for (u32 nKey : catalogueKeys()) {
        const std::string strName = keyName(nKey);
        vecNames.push_back(strName);
        // Offers the short form as well, so that a misspelt "brightnes" is compared with
        // "brightness" and not just with "KEY_BRIGHTNESS".
        if (0 == strName.rfind("KEY_", 0)) {
            std::string strShort = strName.substr(4);
            for (char& c : strShort) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            vecNames.push_back(strShort);
        }
    }
    if (nullptr != p_pStyle)
        for (const StyleParam& stParam : p_pStyle->params())
            for (const std::string& strName : p_pStyle->namesOf(stParam)) vecNames.push_back(strName);
    throw usageError("unknown key '" + p_strText + "' (a number, a KEY_ name or a style label)" +
                     didYouMean(p_strText, vecNames));
}

// The words come in a fixed order. Hidden is passed in by the caller because KeyFacts, filled from
// the catalogue, has no such flag.
std::vector<std::string> flagWords(const KeyFacts& p_stFacts, bool p_bHidden)
{
    std::vector<std::string> vecWords;
    if (p_stFacts.bStoredOnly) vecWords.push_back("stored-only");
    if (p_stFacts.bNoMapRow) vecWords.push_back("no-map-row");
    if (p_bHidden) vecWords.push_back("hidden");
    if (p_stFacts.bVideo) vecWords.push_back("video");
    return vecWords;
}

}  // namespace sensorctl
