// The portable rules of the file requester: the type filter built from a set
// of extensions, the check of each chosen name, and the default extension.
#pragma once
#include <QStringList>
#include <vector>

#include "QORString.h"

class QORStringSet;

struct FileTypeFilterEntry {
    QString description;  // "*.tif *.tga", "tif Files (*.tif)"
    QString patterns;     // "*.tif;*.tga", "*.tif"
};

// One entry naming every type, then one per type; none without types.
std::vector<FileTypeFilterEntry> file_type_filter(const QORStringSet& types);
// The same as Qt name filters: "<description> (<patterns blank-separated>)".
QStringList file_type_name_filters(const QORStringSet& types);

// The leaf name holds one of *?<>|" (kept out so that names stay portable).
bool has_invalid_name_chars(const QORString& path);
// The extension of the leaf (after its last ".", lower-cased) is one of types.
bool has_accepted_extension(const QORString& path, const QORStringSet& types);

enum class NameVerdict {
    kAccept,
    kInvalidName,  // "%s\nInvalid Filename"
    kNotFound,     // an open dialog's file that does not exist
    kAskReplace,   // a save dialog's file that exists
    kWrongType,    // "%s\nIncorrect file type"
    kEnterFolder,  // a folder without an accepted extension: go into it
};
NameVerdict check_chosen_name(const QORString& path, const QORStringSet& types, bool open_dialog);

// One chosen path without an extension, naming no existing file, gets "."
// and the first type; other selections are returned as they are.
QStringList with_default_extension(const QStringList& paths, const QORStringSet& types);
