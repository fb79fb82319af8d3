// The mapping of imaging fields to keys and the conversions between ONVIF values and key values.
#include "ImagingMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "SoapWriter.h"
#include "SensorKeys.h"
#include "core/Style.h"

namespace sensorctl::onvif {

namespace {

const std::vector<ModeWord> kOffOn = {{"OFF", 0, false}, {"ON", 1, false}};

// The items of a discrete key in the field's unit; items whose label is no such quantity are skipped.
std::vector<std::pair<double, int>> itemQuantities(const ImagingField& p_stField, const StyleParam& p_stParam)
{
    std::vector<std::pair<double, int>> vecOut;
    for (const StyleItem& stItem : p_stParam.vecItems) {
        const std::string& strLabel = stItem.strLabel;
        char* pEnd = nullptr;
        if (Conversion::kShutter == p_stField.eConversion) {
            if (0 != strLabel.compare(0, 2, "1/")) continue;
            const double fDenominator = strtod(strLabel.c_str() + 2, &pEnd);
            if (pEnd == strLabel.c_str() + 2 || '\0' != *pEnd || fDenominator <= 0) continue;
            vecOut.emplace_back(1e6 / fDenominator, stItem.nIndex);
        } else {
            const double fNumber = strtod(strLabel.c_str(), &pEnd);
            if (pEnd == strLabel.c_str() || fNumber <= 0) continue;
            const std::string strUnit = pEnd;
            if ("cm" == strUnit)
                vecOut.emplace_back(fNumber / 100, stItem.nIndex);
            else if ("m" == strUnit)
                vecOut.emplace_back(fNumber, stItem.nIndex);
        }
    }
    return vecOut;
}

bool holdsWord(const std::string& p_strList, const char* p_szWord)
{
    std::istringstream in(p_strList);
    for (std::string strWord; in >> strWord;)
        if (strWord == p_szWord) return true;
    return false;
}

std::optional<double> number(const std::string& p_strText)
{
    std::size_t nStart = p_strText.find_first_not_of(" \t\r\n");
    std::size_t nEnd = p_strText.find_last_not_of(" \t\r\n");
    if (std::string::npos == nStart) return std::nullopt;
    const std::string strText = p_strText.substr(nStart, nEnd - nStart + 1);
    char* pEnd = nullptr;
    const double fValue = strtod(strText.c_str(), &pEnd);
    if ('\0' != *pEnd || !std::isfinite(fValue)) return std::nullopt;
    return fValue;
}

}  // namespace

const std::vector<ImagingField>& imagingFields()
{
    static const std::vector<ImagingField> s_vecFields = {
        {"BacklightCompensation", "Mode", "Mode", KEY_BLC_SWITCH, Conversion::kMode, kOffOn},
        {"BacklightCompensation", "Level", "Level", KEY_BLC_STRG, Conversion::kNumber, {}},
        {"", "Brightness", "Brightness", KEY_BRIGHTNESS, Conversion::kNumber, {}},
        {"", "ColorSaturation", "ColorSaturation", KEY_SATURATION, Conversion::kNumber, {}},
        {"", "Contrast", "Contrast", KEY_CONTRAST, Conversion::kNumber, {}},
        // Shutter and gain priority have no ONVIF mode; the camera still decides part of the exposure.
        {"Exposure",
         "Mode",
         "Mode",
         KEY_EXPOSE_MODE,
         Conversion::kMode,
         {{"AUTO", 0, false}, {"MANUAL", 1, false}, {"AUTO", 2, true}, {"AUTO", 3, true}}},
        {"Exposure", "MinExposureTime", "MinExposureTime", KEY_MIN_SHUTTER, Conversion::kShutter, {}},
        {"Exposure", "MaxExposureTime", "MaxExposureTime", KEY_MAX_SHUTTER, Conversion::kShutter, {}},
        {"Exposure", "MaxGain", "MaxGain", KEY_MAX_GAIN, Conversion::kNumber, {}},
        {"Exposure", "ExposureTime", "ExposureTime", KEY_FIX_SHUTTER, Conversion::kShutter, {}},
        {"Exposure", "Gain", "Gain", KEY_FIX_GAIN, Conversion::kNumber, {}},
        // Semi-automatic focus (once after a move, as the lens sets it when it moves) is AUTO qualified by
        // AFMode="OnceAfterMove".
        {"Focus",
         "AutoFocusMode",
         "AutoFocusModes",
         KEY_AUTO_FOCUS_MODE,
         Conversion::kMode,
         {{"AUTO", 0, false}, {"MANUAL", 2, false}, {"AUTO", 1, false, "OnceAfterMove"}},
         "AFMode",
         "AFModes"},
        {"Focus", "NearLimit", "NearLimit", KEY_AUTO_FOCUS_NEAR_LIMIT, Conversion::kMetres, {}},
        // Timed day/night reads as AUTO: the camera switches the filter by itself.
        {"",
         "IrCutFilter",
         "IrCutFilterModes",
         KEY_DN_MODE,
         Conversion::kMode,
         {{"ON", 1, false}, {"OFF", 2, false}, {"AUTO", 0, false}, {"AUTO", 3, true}}},
        {"", "Sharpness", "Sharpness", KEY_SHARPNESS, Conversion::kNumber, {}},
        {"WideDynamicRange", "Mode", "Mode", KEY_WDR_MODE, Conversion::kMode, {{"OFF", 0, false}, {"ON", -1, false}}},
        {"WideDynamicRange", "Level", "Level", KEY_WDR_STRG, Conversion::kNumber, {}},
        // Indoor, outdoor and sodium-lamp balance are automatic kinds.
        {"WhiteBalance",
         "Mode",
         "Mode",
         KEY_WB_MODE,
         Conversion::kMode,
         {{"AUTO", 0, false}, {"MANUAL", 1, false}, {"AUTO", 2, true}, {"AUTO", 3, true}, {"AUTO", 4, true}}},
        {"WhiteBalance", "CrGain", "YrGain", KEY_R_GAIN, Conversion::kNumber, {}},
        {"WhiteBalance", "CbGain", "YbGain", KEY_B_GAIN, Conversion::kNumber, {}},
    };
    return s_vecFields;
}

std::optional<std::string> onvifValue(const ImagingField& p_stField, const StyleParam& p_stParam, long p_nValue,
                                      std::string* p_pQualifiedBy)
{
    if (p_pQualifiedBy) p_pQualifiedBy->clear();
    switch (p_stField.eConversion) {
        case Conversion::kNumber:
            return decimal(static_cast<double>(p_nValue));
        case Conversion::kShutter:
        case Conversion::kMetres:
            for (const auto& stItem : itemQuantities(p_stField, p_stParam))
                if (stItem.second == p_nValue) return decimal(stItem.first);
            return std::nullopt;
        case Conversion::kMode:
            for (const ModeWord& stWord : p_stField.vecWords)
                if (stWord.nValue == p_nValue || (-1 == stWord.nValue && 0 != p_nValue)) {
                    if (p_pQualifiedBy && stWord.szQualifiedBy) *p_pQualifiedBy = stWord.szQualifiedBy;
                    return std::string(stWord.szWord);
                }
            return std::nullopt;
    }
    return std::nullopt;
}

KeyValue keyValue(const ImagingField& p_stField, const StyleParam& p_stParam, const std::string& p_strText,
                  long p_nCurrent, const std::string& p_strQualifiers)
{
    const std::string strWhere =
        std::string(*p_stField.szGroup ? p_stField.szGroup + std::string("/") : "") + p_stField.szName;
    if (Conversion::kMode == p_stField.eConversion) {
        // A word the request qualifies is the qualified one: AUTO with AFMode="OnceAfterMove" is not plain AUTO.
        bool bQualified = false;
        for (const ModeWord& stWord : p_stField.vecWords)
            if (stWord.szQualifiedBy && p_strText == stWord.szWord && holdsWord(p_strQualifiers, stWord.szQualifiedBy))
                bQualified = true;
        for (const ModeWord& stWord : p_stField.vecWords) {
            if (stWord.bReadOnly || p_strText != stWord.szWord) continue;
            if (bQualified != (stWord.szQualifiedBy && holdsWord(p_strQualifiers, stWord.szQualifiedBy))) continue;
            if (-1 != stWord.nValue) {
                if (p_stParam.allows(stWord.nValue)) return {stWord.nValue, ""};
                continue;
            }
            if (0 != p_nCurrent) return {p_nCurrent, ""};
            for (const StyleItem& stItem : p_stParam.vecItems)
                if (0 != stItem.nIndex) return {stItem.nIndex, ""};
        }
        return {0, strWhere + " '" + p_strText + "' is not one of this channel's modes"};
    }
    const std::optional<double> optNumber = number(p_strText);
    if (!optNumber) return {0, strWhere + " '" + p_strText + "' is not a number"};
    if (Conversion::kNumber == p_stField.eConversion) {
        const long nValue = std::lround(*optNumber);
        if (!p_stParam.allows(nValue))
            return {0, strWhere + " " + decimal(*optNumber) + " is outside the allowed " + p_stParam.allowedText()};
        return {nValue, ""};
    }
    const auto vecItems = itemQuantities(p_stField, p_stParam);
    if (vecItems.empty()) return {0, strWhere + " has no values on this channel"};
    double fMin = vecItems.front().first, fMax = fMin;
    for (const auto& stItem : vecItems) fMin = std::min(fMin, stItem.first), fMax = std::max(fMax, stItem.first);
    // Allow for the rounding of the decimals the options were written with.
    const double fSlack = 1e-6 * std::max(1.0, fMax);
    if (*optNumber < fMin - fSlack || *optNumber > fMax + fSlack)
        return {0, strWhere + " " + decimal(*optNumber) + " is outside " + decimal(fMin) + ".." + decimal(fMax)};
    const std::pair<double, int>* pNearest = &vecItems.front();
    for (const auto& stItem : vecItems)
        if (std::fabs(stItem.first - *optNumber) < std::fabs(pNearest->first - *optNumber)) pNearest = &stItem;
    return {pNearest->second, ""};
}

FieldOptions fieldOptions(const ImagingField& p_stField, const StyleParam& p_stParam)
{
    FieldOptions stOptions;
    switch (p_stField.eConversion) {
        case Conversion::kNumber:
            if (p_stParam.optMin && p_stParam.optMax)
                stOptions.optRange = std::make_pair(double(*p_stParam.optMin), double(*p_stParam.optMax));
            else if ("switch" == p_stParam.strType)
                stOptions.optRange = std::make_pair(0.0, 1.0);
            break;
        case Conversion::kShutter:
        case Conversion::kMetres: {
            const auto vecItems = itemQuantities(p_stField, p_stParam);
            if (vecItems.empty()) break;
            double fMin = vecItems.front().first, fMax = fMin;
            for (const auto& stItem : vecItems)
                fMin = std::min(fMin, stItem.first), fMax = std::max(fMax, stItem.first);
            stOptions.optRange = std::make_pair(fMin, fMax);
            break;
        }
        case Conversion::kMode:
            for (const ModeWord& stWord : p_stField.vecWords) {
                if (stWord.bReadOnly) continue;
                const bool bAllowed =
                    -1 == stWord.nValue ? p_stParam.vecItems.size() > 1 : p_stParam.allows(stWord.nValue);
                if (!bAllowed) continue;
                if (stWord.szQualifiedBy) stOptions.vecQualifiers.push_back(stWord.szQualifiedBy);
                if (stOptions.vecWords.end() ==
                    std::find(stOptions.vecWords.begin(), stOptions.vecWords.end(), stWord.szWord))
                    stOptions.vecWords.push_back(stWord.szWord);
            }
            break;
    }
    return stOptions;
}

}  // namespace sensorctl::onvif
