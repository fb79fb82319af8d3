// TEMPORARY development stubs of the files area: each is deleted when the real definition lands;
// this file is removed once empty.
#include "ISensorController.h"
#include "SensorFile.h"
#include "sensor.h"

// Gives the file, version, detail-text and style functions fixed results without opening a file.
// Output arguments stay as they were, except the count of getFctData, which becomes 0. The results
// are empty strings, 0 or -1, depending on the function.
std::string ISensorController::getUIStyleFile() { return std::string(); }
std::string ISensorController::getUICommonFile(int) { return std::string(); }
std::string ISensorController::getUILanguageFile(int) { return std::string(); }
// With length 0, loadTextFile in sensor.cpp allocates 0 + 1 bytes, which hold just the terminator.
INT64 getFileLen(const char*) { return 0; }
// Passed on by loadTextFile as the number read, -1 does not meet the nRead > 0 check in
// initSysConf.
int loadFromFile(const char*, char*, INT64) { return -1; }
int saveToFile(char*, char*, INT64) { return 0; }
int keyValFromFile(char*, KeyVal*, u32) { return 0; }
int keyValToFile(char*, KeyVal*, u32) { return 0; }
int getVersion(u32*) { return -1; }
int setVersion(u32) { return 0; }
// Any result but 0 makes initSysConf take kDefaultSchemeSum, so the scheme count becomes 4.
int getDetailFieldTou32(const char*, const char*, u32*) { return -1; }
int getDetailFieldToStr(const char*, const char*, char*) { return -1; }
int getDetailFieldToStr(const char*, const char*, char*, unsigned) { return -1; }
int mergeStyle(int, ModuleConfig*, char**, char*) { return 0; }
int updateStyleTab(TiXmlDocument*, const char*, const char*, const TiXmlElement*) { return 0; }
int getDnaStyle(int, const char*, std::string&, bool, bool) { return 0; }
int doDnaStyle(TiXmlElement*, int, const ia_dynamic_params_attr_st*) { return 0; }
int doCustomizeStyle(TiXmlElement*, int, ia_dynamic_params_attr_st*) { return 0; }
int getDnaValbyCmdId(TiXmlElement*, int, int&) { return 0; }
int getNodebyCmdId(TiXmlElement*, int, TiXmlElement*&) { return 0; }
int DeleteNode(TiXmlElement*, TiXmlElement*) { return 0; }
int ModifyNodebyCmdId(TiXmlElement*, int) { return 0; }
// Both overloads write through n, which must therefore not be null; the KeyVal array is not
// filled.
int getFctData(int, char*, KeyVal*, u32* n, bool, bool, u32) { *n = 0; return 0; }
int getFctData(int, char*, KeyVal*, u32* n, bool, bool) { *n = 0; return 0; }
int style2KeyVal(TiXmlElement*, KeyVal*, u32*) { return 0; }
int style2KeyVal(TiXmlElement*, KeyVal*, u32*, u32, u32*) { return 0; }
int initSysConf(int, const ModuleConfigure&, SysConfig*) { return 0; }
void uinitSysConf(SysConfig*) {}
