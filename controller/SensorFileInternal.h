// File operations the library uses inside itself, beside the exported ones of SensorFile.h.
#pragma once

#include "SensorFile.h"

// --- parameter files ---
// keyValFromFile into a scheme row whose keys are already in place: the file is adopted only when every
// record it holds has the row's key at that position; otherwise a check names the file and the row stays.
int keyValFromFileAligned(char* file_name, KeyVal* p_pRow, u32 p_nKeyValNum);
// Removes the temporaries that interrupted writes of p_szFile left beside it, each with a warning; how many.
int removeStaleTemporaries(const char* p_szFile);
// The same for the shared version file, taking turns with its writers.
int removeStaleVersionTemporaries();

// --- style merge ---
// mergeStyle, naming the files the two texts came from in the checks of a text that does not parse.
int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style, char* ui_styleDiversity,
               const char* p_szStyleFile, const char* p_szDiversityFile);
