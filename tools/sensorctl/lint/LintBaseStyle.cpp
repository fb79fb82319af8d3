// Base style rules: the element rules, the positions of the scheme keys and the bound on id/value elements.
#include "ISensorController.h"
#include "lint/LintRules.h"

namespace sensorctl {

namespace {

// This table, kSchemeKeys and kSchemeKeyRoles are read with one index, so a key added to one needs
// its entry in the other two.
const char* const kOrdinals[] = {"first", "second", "third", "fourth", "fifth"};
// The scheme mode and the schedule window, read by position from every scheme row.
const u32 kSchemeKeys[] = {KEY_SCHEME_MODE, KEY_SCHEME_START_HOUR, KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR,
                           KEY_SCHEME_END_MIN};
const char* const kSchemeKeyRoles[] = {"the scheme mode", "the schedule's start hour", "the schedule's start minute",
                                       "the schedule's end hour", "the schedule's end minute"};

}  // namespace

// Collects the tab keys, runs the shared element rules, then checks the order and number of the
// records these return. The file must have passed parseLintFile, as the root element is taken to
// exist. The result is the number of id/value records.
int lintBaseStyle(LintFile& p_objFile, std::set<std::string>& p_setTabs, LintReport& p_objReport)
{
    const TiXmlElement* pRoot = p_objFile.objDoc.RootElement();
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); nullptr != pTab; pTab = pTab->NextSiblingElement())
        if (nullptr != pTab->Attribute("key")) p_setTabs.insert(pTab->Attribute("key"));
    SeenIds mapSeen;
    const std::vector<const TiXmlElement*> vecRecords = checkElements(p_objFile, pRoot, mapSeen, p_objReport);

    // Record i must carry key i. With three correct records, i = 3 finds none, so the fourth is
    // reported missing and the loop ends.
    for (size_t i = 0; i < sizeof(kSchemeKeys) / sizeof(kSchemeKeys[0]); ++i) {
        const u32 nWant = kSchemeKeys[i];
        if (i >= vecRecords.size()) {
            p_objReport.error(p_objFile.strPath, pRoot->Row(), pRoot->Column(),
                              "no " + std::string(kOrdinals[i]) + " id/value element: it must be " +
                                  std::to_string(nWant) + " (" + kSchemeKeyRoles[i] + ")");
            break;
        }
        const TiXmlElement* pElement = vecRecords[i];
        // checkParam adds a record only after its id has parsed as a number in range, so atol
        // needs no error check here.
        const long nId = atol(pElement->Attribute("id"));
        if (static_cast<long>(nWant) == nId) continue;
        // The positions after the first misplaced one shift with it: one message says it.
        p_objReport.error(p_objFile.strPath, pElement->Row(), pElement->Column(),
                          "the " + std::string(kOrdinals[i]) + " id/value element is " + std::to_string(nId) +
                              ", not " + std::to_string(nWant) + ": every scheme row reads " + kSchemeKeyRoles[i] +
                              " from this position, so the schedule window would be read from the wrong records");
        break;
    }
    if (vecRecords.size() > static_cast<size_t>(kMaxIdValueElements)) {
        // Counting from 0, the index equal to the bound is the first element beyond it: with 170
        // allowed, index 170 is the 171st, and the message points there.
        const TiXmlElement* pElement = vecRecords[kMaxIdValueElements];
        p_objReport.error(p_objFile.strPath, pElement->Row(), pElement->Column(),
                          std::to_string(vecRecords.size()) + " id/value elements: a scheme row holds at most " +
                              std::to_string(kMaxIdValueElements) + ", so this one and those after it are lost");
    }
    return static_cast<int>(vecRecords.size());
}

}  // namespace sensorctl
