/// @file
/// Parameter files, detail fields, style merge, dynamic style and the factory set drawn from the style.
#pragma once

#include <string>

#include <tinyxml.h>

#include "HostInt64.h"
#include "SensorExport.h"
#include "SensorTypes.h"
#include "ia_ioctrl.h"

// --- files ---
/// Length of a file on flash. Takes no lock; any thread.
/// @return the length in bytes, -1 when it cannot be opened.
SENSOR_API INT64 getFileLen(const char* file_name);
/// Reads a whole file of file_len bytes into data. Takes no lock; any thread.
/// @return the byte count read; -1 when the file cannot be opened, file_len is negative or the file is not that long.
SENSOR_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
/// Replaces a file with file_len bytes, power-cut safely (temporary file, sync, rename, directory sync); a file that
/// already holds those bytes is left alone. Takes no lock; any thread.
/// @return the byte count written when the file holds the data; -1 when it could not be replaced.
SENSOR_API int saveToFile(char* file_name, char* data, INT64 file_len);
/// Reads up to p_nKeyValNum records of a scheme file into p_pKeyval; records the file does not cover keep their
/// values. Takes no lock; any thread.
/// @return 0; a short or missing file is reported by a check.
SENSOR_API int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum);
/// 0 when the records are on flash (written, synced and in place, or already there), -1 otherwise; each
/// failure is reported by a check naming the file and errno.
/// Writes p_nKeyValSum records as a scheme file, power-cut safely. Takes no lock; any thread.
SENSOR_API int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum);
/// Reads the parameter-layout version from the version file. Takes no lock; any thread.
/// @return 0 with *p_pnVersion set; -1 when the file cannot be read.
SENSOR_API int getVersion(u32* p_pnVersion);
/// Writes the parameter-layout version file, power-cut safely. Takes no lock; any thread.
/// @return 0 on success, -1 otherwise.
SENSOR_API int setVersion(u32 p_nVersion);

// --- module detail fields "(name=value)" ---
/// Reads the decimal value of the field "(name=value)" of a module detail text. Takes no lock; any thread.
/// @return 0 with *p_pnValue set; -1 when the field is absent.
SENSOR_API int getDetailFieldTou32(const char* p_szDetail, const char* p_szName, u32* p_pnValue);
/// Unbounded form: writes the whole value without a terminator; the caller's buffer must hold it.
SENSOR_API int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue);
/// Bounded form: writes at most p_nSize - 1 characters and a terminator.
SENSOR_API int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue, unsigned p_nSize);

// --- TinyXML on texts in memory (files reach it through QVFile) ---
/// Parses p_szText (UTF-8) into p_objDoc; true when it parsed without error. The text passes the same
/// safety checks as every text the library parses (cut UTF-8, nesting depth), reported as a text in memory.
SENSOR_API bool loadXmlText(TiXmlDocument& p_objDoc, const char* p_szText);
/// Why loadXmlText refuses p_szText before TinyXML sees it, in words ("nests deeper than 64 levels"); "" when it
/// is handed to TinyXML. For tools that read XML by the same rules and must say what is wrong.
SENSOR_API std::string xmlTextRefusal(const char* p_szText);
/// The document as text, the same text a save writes.
SENSOR_API std::string xmlText(const TiXmlDocument& p_objDoc);

// --- style merge ---
/// Merges the base style *ui_style with the blocks of the variant text ui_styleDiversity whose conditions the module
/// detail meets (Modify, Delete, AddAfter of a tab), and saves the result for the channel; *ui_style is reallocated
/// (C heap). Takes no lock.
/// @return 0; an unusable text is reported by a check and the base style is kept.
SENSOR_API int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style, char* ui_styleDiversity);
/// Applies one variant operation (Modify, Delete or AddAfter) to the tab with key p_szTabKey of the style document.
/// Takes no lock.
/// @return 0 when applied, -1 when the tab or the operation is unknown.
SENSOR_API int updateStyleTab(TiXmlDocument* doc_style, const char* p_szOperation, const char* p_szTabKey,
                              const TiXmlElement* p_pNewTab);

// --- dynamic style ---
/// The style adjusted to the ISP of channel p_channelID (1-based): defaults set from the ISP, list items the ISP
/// does not offer removed, hidden elements dropped (WDR or LDC when the flags say so). Takes no lock; any thread.
/// @return 0 with out set; -1 when the style does not parse.
SENSOR_API int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg,
                           bool p_bShowLDCFlag);
class ParsedStyleCache;
/// Inside the library: p_pCache keeps the merged style parsed, so the same text is copied rather than parsed again.
int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg, bool p_bShowLDCFlag,
                ParsedStyleCache* p_pCache);
/// The adjusted style as a document, as getDnaStyle prints it. *p_pbParsed (when given) tells whether the merged
/// style parsed; -1 for a channel out of range, p_objDoc untouched.
int adjustStyle(int p_channelID, const char* szStyle, ParsedStyleCache* p_pCache, TiXmlDocument& p_objDoc,
                bool p_bShowWDRFalg, bool p_bShowLDCFlag, bool* p_pbParsed);
/// Adjusts the element with id p_nCmd to the ISP's range record: its default, and the combo items the ISP lists.
/// Takes no lock.
/// @return 0, or -1 for a null argument.
SENSOR_API int doDnaStyle(TiXmlElement* p_pElement, int p_nCmd, const ia_dynamic_params_attr_st* p_pParam);
/// The adjustments of the element with id p_nCmd that follow the ISP's record beyond items and default. Takes no
/// lock.
/// @return 0, or -1 for a null argument.
SENSOR_API int doCustomizeStyle(TiXmlElement* p_pElement, int p_nCmd, ia_dynamic_params_attr_st* p_pParam);
/// Reads the value of the element with id p_nId under p_pElement. Takes no lock.
/// @return 0 with p_nVal set; -1 when there is no such element.
SENSOR_API int getDnaValbyCmdId(TiXmlElement* p_pElement, int p_nId, int& p_nVal);
/// Finds the element with id p_nId under p_pElement. Takes no lock.
/// @return 0 with p_pNode set; -1 when there is none.
SENSOR_API int getNodebyCmdId(TiXmlElement* p_pElement, int p_nId, TiXmlElement*& p_pNode);
/// Removes p_pNode from the document under p_pRoot. Takes no lock.
/// @return 0, or -1 when it is not there.
SENSOR_API int DeleteNode(TiXmlElement* p_pRoot, TiXmlElement* p_pNode);
/// Hides the element with id p_nId under p_pElement. Takes no lock.
/// @return 0, or -1 when there is no such element.
SENSOR_API int ModifyNodebyCmdId(TiXmlElement* p_pElement, int p_nId);

// --- factory set ---
/// Draws the factory set from the style adjusted to channel p_channelID's ISP: a record {id, value} per id/value
/// element, in document order, into p_pKeyVal, *p_pnKeyValNum set to their count. Fills at most p_nCapacity
/// records; the elements beyond it are reported by a check. Takes no lock; init() calls it.
/// @return 0.
SENSOR_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
                          bool p_bShowLDCFlag, u32 p_nCapacity);
/// Inside the library: the bounded form over the merged style kept parsed in p_pCache.
int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag, u32 p_nCapacity, ParsedStyleCache* p_pCache);
/// Unbounded form: the caller's array must hold one record per id/value element of the style.
/// @return 0.
SENSOR_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
                          bool p_bShowLDCFlag);
/// Appends a record {id, value} for every id/value element under pRootNode, in document order, to p_pKeyVal at
/// *p_pnKeyValNum, which it advances. Takes no lock.
/// @return 0.
SENSOR_API int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum);
/// Bounded form: stores at most p_nCapacity records and counts, in *p_pnSkipped, the elements left out.
SENSOR_API int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, u32 p_nCapacity,
                            u32* p_pnSkipped);
