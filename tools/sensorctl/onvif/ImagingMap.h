// Imaging fields and the controller's keys: one table, in the order the settings and options are written, with
// how each value converts. A channel's style decides which fields exist and their ranges.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostTypes.h"

namespace sensorctl {
class Style;
struct StyleParam;
}  // namespace sensorctl

namespace sensorctl::onvif {

enum class Conversion {
    kNumber,   // the key's value as it is (ranges from the style)
    kShutter,  // items labelled "1/N" seconds, in microseconds; a value in range snaps to the nearest item
    kMetres,   // items labelled "10cm", "1m", in metres; snaps likewise
    kMode,     // ONVIF words for the key's items
};

struct ModeWord {
    const char* szWord;
    int nValue;      // the key's value the word sets
    bool bReadOnly;  // only read back: the key's value has no ONVIF word of its own, this is the nearest
    // A word of the group's qualifying attribute (ImagingField::szQualifier) that goes with this one: the value is
    // read as the word with the attribute holding it, and set by the word with the attribute naming it.
    const char* szQualifiedBy = nullptr;
};

struct ImagingField {
    const char* szGroup;   // "" for a field of ImagingSettings itself; else its element (Exposure, Focus, ...)
    const char* szName;    // element in the settings
    const char* szOption;  // element in the options
    u32 nKey;
    Conversion eConversion;
    std::vector<ModeWord> vecWords;  // for kMode
    // For kMode: the group's attribute that qualifies the words (Focus AFMode), and the element of the group's
    // options Extension that lists its words (AFModes); nullptr when the field has none.
    const char* szQualifier = nullptr;
    const char* szQualifierOptions = nullptr;
    // For kMode: a word with value -1 keeps the key's current value when it is not 0, else takes the first
    // other item (WDR ON keeps the kind of WDR in force).
};

// Every field, in the settings' order. Within a group the first row is the group's required Mode.
const std::vector<ImagingField>& imagingFields();

// The field's value read from the key's value, as the answer writes it; nullopt when the value has no honest
// ONVIF form. p_pQualifiedBy, when given, gets the word of the group's qualifying attribute ("" none).
std::optional<std::string> onvifValue(const ImagingField& p_stField, const StyleParam& p_stParam, long p_nValue,
                                      std::string* p_pQualifiedBy = nullptr);

// The key's value for an ONVIF text, against the style; an error text (what is wrong, in words) when refused.
struct KeyValue {
    long nValue = 0;
    std::string strError;
};
// p_strQualifiers: the words of the group's qualifying attribute in the request (blank-separated; "" none).
KeyValue keyValue(const ImagingField& p_stField, const StyleParam& p_stParam, const std::string& p_strText,
                  long p_nCurrent, const std::string& p_strQualifiers = "");

// The options of a field: {min, max} for a range, the words for a mode.
struct FieldOptions {
    std::optional<std::pair<double, double>> optRange;
    std::vector<std::string> vecWords;
    std::vector<std::string> vecQualifiers;  // the qualifying attribute's words the channel allows
};
FieldOptions fieldOptions(const ImagingField& p_stField, const StyleParam& p_stParam);

}  // namespace sensorctl::onvif
