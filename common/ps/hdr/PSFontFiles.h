// The font files the interpreter knows by PostScript name: the Type 1 table
// (".pfb", ".pfa" and ".t1" files of the font folders) and the TrueType table
// (".ttf" files read through FreeType), each filled once per process, and the
// conversion of binary ".pfb" files to text ".pfa" files.
#pragma once
#include <string>
#include <vector>

#include "Dict.h"

// Name -> path; filled on the first call.
QORStringQORStringDict& ps_type1_font_table();
QORStringQORStringDict& ps_truetype_font_table();
// Empties both tables so that the next call scans again (tests).
void ps_reset_font_tables();

// The folders scanned: fontconfig's font folders, then the "FontDirectory"
// setting (so that the setting's fonts win over the system's); TrueType
// without the setting takes the data folder's "truetype".
std::vector<std::string> ps_type1_font_folders();
std::vector<std::string> ps_truetype_font_folders();

// The PostScript name of a Type 1 file from its first 4096 bytes; empty (and
// "BAD FONT at <path>" on the console) when it has none.
std::string ps_type1_file_font_name(const std::string& path);
// The PostScript name in a TrueType file's name table, or empty.
std::string ps_truetype_file_font_name(const std::string& path);

// Converts a ".pfb" file into "<cache>/<sanitised name>.pfa" (a private
// folder under the preferences folder); the path written, or empty on failure
// (nothing is left behind then).
std::string pfb_to_pfa(const std::string& font_name, const std::string& path);
// The cache folder the conversions write into (made on first use, mode 0700).
std::string ps_font_cache_folder();
// A leaf of [A-Za-z0-9._-] made from the name; empty when nothing usable is left.
std::string ps_font_leaf_name(const std::string& name);
