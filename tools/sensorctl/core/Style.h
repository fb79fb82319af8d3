// A UI style document read into tabs, groups and parameters. The adjusted style (getUIStyleFile) is what
// list, get/set validation and the settings page work from; lint and style read the other stages too.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "HostTypes.h"

namespace sensorctl {

struct StyleItem {
    int nIndex;
    std::string strLabel;
};

struct StyleParam {
    u32 nId = 0;
    std::string strLabel;
    std::string strType;             // combo, slider, spin, switch, hidden, ...
    std::optional<long> optDefault;  // the element's value
    std::optional<long> optMin, optMax;
    std::vector<StyleItem> vecItems;
    bool bHidden = false;
    std::string strTab;    // key of its tab
    std::string strGroup;  // label of its group, "" outside any
    int nLine = 0;         // line in the document

    // Whether the style lets this value be set: one of the items, within min..max, 0/1 for a switch.
    bool allows(long p_nValue) const;
    // "0: Off, 1: On", "0..100", "0 or 1"; "" when the style sets no bound.
    std::string allowedText() const;
    // The item whose label matches (case-insensitive), for values given by name.
    const StyleItem* itemByLabel(const std::string& p_strLabel) const;  // as sameName compares
    const StyleItem* itemByIndex(long p_nIndex) const;
    nlohmann::json toJson() const;  // {id, label, type, default, min, max, items, hidden, tab, group}
};

struct StyleGroup {
    std::string strLabel;           // "" for the parameters directly in the tab
    std::vector<size_t> vecParams;  // indices into Style::params()
};

struct StyleTab {
    std::string strKey;
    std::string strLabel;
    std::vector<StyleGroup> vecGroups;
};

class Style {
public:
    // Parses a style text; on failure returns an empty style and sets *p_pstrError (TinyXML's row, column, text).
    static Style parse(const std::string& p_strText, std::string* p_pstrError = nullptr);

    const std::vector<StyleTab>& tabs() const { return m_vecTabs; }
    const std::vector<StyleParam>& params() const { return m_vecParams; }  // document order
    const StyleParam* param(u32 p_nId) const;
    // The elements a name stands for: their label ("StartHour", or the page's "Start Hour"), or a label
    // qualified by its group or tab ("SmartInfrared/NearLevel"); case and blanks do not count. More than one
    // when a label repeats in several groups.
    std::vector<const StyleParam*> paramsByName(const std::string& p_strName) const;
    // Every name paramsByName takes for the element alone: its label when no other element carries it, else
    // its qualified forms.
    std::vector<std::string> namesOf(const StyleParam& p_stParam) const;
    // {tabs: [{key, label, groups: [{label, params: [...]}]}]}
    nlohmann::json toJson() const;

private:
    std::vector<StyleTab> m_vecTabs;
    std::vector<StyleParam> m_vecParams;
};

// What changed from one stage of a style to the next (merged to adjusted, say).
struct StyleChanges {
    struct RemovedItems {
        const StyleParam* pParam;  // in the earlier style
        std::vector<StyleItem> vecItems;
    };
    std::vector<RemovedItems> vecRemovedItems;
    std::vector<const StyleParam*> vecRemovedParams;  // in the earlier style
    std::vector<const StyleParam*> vecAddedParams;    // in the later style
    struct NewDefault {
        const StyleParam* pParam;  // in the later style
        long nFrom;
    };
    std::vector<NewDefault> vecNewDefaults;
};
StyleChanges compareStyles(const Style& p_objBefore, const Style& p_objAfter);

bool equalsIgnoreCase(const std::string& p_strA, const std::string& p_strB);
// Names as people type them: case and blanks do not count ("Start Hour" is "StartHour").
bool sameName(const std::string& p_strA, const std::string& p_strB);

}  // namespace sensorctl
