// Parameter files, detail fields, style merge, dynamic style and the factory set drawn from the style.
#pragma once

#include <string>

#include <tinyxml.h>

#include "HostInt64.h"
#include "SensorExport.h"
#include "SensorTypes.h"
#include "ia_ioctrl.h"

// --- files ---
SENSOR_API INT64 getFileLen(const char* file_name);
SENSOR_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
SENSOR_API int saveToFile(char* file_name, char* data, INT64 file_len);
SENSOR_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
// 0 when the records are on flash (written, synced and in place, or already there), -1 otherwise; each
// failure is reported by a check naming the file and errno.
SENSOR_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);
SENSOR_API int getVersion(u32* p_pnVersion);
SENSOR_API int setVersion(u32 p_nVersion);

// --- module detail fields "(name=value)" ---
SENSOR_API int getDetailFieldTou32(const char* p_szDetail, const char* p_szName, u32* p_pnValue);
// Unbounded form: writes the whole value without a terminator; the caller's buffer must hold it.
SENSOR_API int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue);
// Bounded form: writes at most p_nSize - 1 characters and a terminator.
SENSOR_API int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue, unsigned p_nSize);

// --- TinyXML on texts in memory (files reach it through QVFile) ---
// Parses p_szText (UTF-8) into p_objDoc; true when it parsed without error. The text passes the same
// safety checks as every text the library parses (cut UTF-8, nesting depth), reported as a text in memory.
SENSOR_API bool loadXmlText(TiXmlDocument& p_objDoc, const char* p_szText);
// The document as text, the same text a save writes.
SENSOR_API std::string xmlText(const TiXmlDocument& p_objDoc);

// --- style merge ---
SENSOR_API int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style, char* ui_styleDiversity);
SENSOR_API int updateStyleTab(TiXmlDocument* doc_style, const char* p_szOperation, const char* p_szTabKey,
                              const TiXmlElement* p_pNewTab);

// --- dynamic style ---
SENSOR_API int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg,
                           bool p_bShowLDCFlag);
// Inside the library: p_pCache keeps the merged style parsed, so the same text is copied rather than parsed again.
class ParsedStyleCache;
int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg, bool p_bShowLDCFlag,
                ParsedStyleCache* p_pCache);
// The adjusted style as a document, as getDnaStyle prints it. *p_pbParsed (when given) tells whether the merged
// style parsed; -1 for a channel out of range, p_objDoc untouched.
int adjustStyle(int p_channelID, const char* szStyle, ParsedStyleCache* p_pCache, TiXmlDocument& p_objDoc,
                bool p_bShowWDRFalg, bool p_bShowLDCFlag, bool* p_pbParsed);
SENSOR_API int doDnaStyle(TiXmlElement* p_pElement, int p_nCmd, const ia_dynamic_params_attr_st* p_pParam);
SENSOR_API int doCustomizeStyle(TiXmlElement* p_pElement, int p_nCmd, ia_dynamic_params_attr_st* p_pParam);
SENSOR_API int getDnaValbyCmdId(TiXmlElement* p_pElement, int p_nId, int& p_nVal);
SENSOR_API int getNodebyCmdId(TiXmlElement* p_pElement, int p_nId, TiXmlElement*& p_pNode);
SENSOR_API int DeleteNode(TiXmlElement* p_pRoot, TiXmlElement* p_pNode);
SENSOR_API int ModifyNodebyCmdId(TiXmlElement* p_pElement, int p_nId);

// --- factory set ---
// Fills at most p_nCapacity records; the elements beyond it are reported by a check.
SENSOR_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
                          bool p_bShowLDCFlag, u32 p_nCapacity);
int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag, u32 p_nCapacity, ParsedStyleCache* p_pCache);
// Unbounded forms: the caller's array must hold one record per id/value element of the style.
SENSOR_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
                          bool p_bShowLDCFlag);
SENSOR_API int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum);
// Bounded form: stores at most p_nCapacity records and counts, in *p_pnSkipped, the elements left out.
SENSOR_API int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, u32 p_nCapacity,
                            u32* p_pnSkipped);
