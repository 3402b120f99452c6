/*
 * Works out what a name picked in the file dialog means, and turns a set of types into the
 * dialog's filter strings. QORFileDialog passes its names through with_default_extension first and
 * then gives them to check_chosen_name one at a time, acting on each verdict. Nothing is stored
 * here, but the disk is consulted, so a verdict describes the moment it was given.
 */
#include "FileNameCheck.h"

#include <QFileInfo>
#include <cctype>
#include <cstring>

#include "QORStringSet.h"

namespace {

QString qs(const char* text) { return QString::fromUtf8(text ? text : ""); }
QString qs(const QORString& text) { return qs(text.c_str()); }

// The extension of the leaf without its dot, lower-cased; "" when none.
std::string leaf_extension(const QORString& path) {
    const QORString ext = path.leaf_name().extension();
    std::string e(ext.is_empty() ? "" : ext.c_str());
    // An extension of the dot alone counts as none.
    if (e.size() < 2) return "";
    e.erase(0, 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

}  // namespace

std::vector<FileTypeFilterEntry> file_type_filter(const QORStringSet& types) {
    std::vector<FileTypeFilterEntry> out;
    if (types.count() == 0) return out;
    QStringList all;
    for (int i = 0; i < types.count(); ++i) all << "*." + qs(types.at(i));
    out.push_back({all.join(' '), all.join(';')});
    for (int i = 0; i < types.count(); ++i) {
        const QString t = qs(types.at(i));
        out.push_back({t + " Files (*." + t + ")", "*." + t});
    }
    return out;
}

QStringList file_type_name_filters(const QORStringSet& types) {
    QStringList out;
    // The copy is needed because replace works in place and e is const. Qt splits the patterns in
    // the last parentheses at spaces, so {tif, tga} begins with "*.tif *.tga (*.tif *.tga)".
    for (const FileTypeFilterEntry& e : file_type_filter(types))
        out << e.description + " (" + QString(e.patterns).replace(';', ' ') + ")";
    return out;
}

bool has_invalid_name_chars(const QORString& path) {
    return std::strpbrk(path.leaf_name().c_str(), "*?<>|\"") != nullptr;
}

bool has_accepted_extension(const QORString& path, const QORStringSet& types) {
    const std::string e = leaf_extension(path);
    if (e.empty()) return false;
    for (int i = 0; i < types.count(); ++i)
        if (strcasecmp(types.at(i), e.c_str()) == 0) return true;
    return false;
}

NameVerdict check_chosen_name(const QORString& path, const QORStringSet& types, bool open_dialog) {
    if (has_invalid_name_chars(path)) return NameVerdict::kInvalidName;
    const QFileInfo info(qs(path));
    // Without types every file is accepted.
    const bool accepted = types.count() == 0 ? !info.isDir() : has_accepted_extension(path, types);
    // The extension is judged before isDir, because a scene is a folder: with scene among the
    // types "shot.scene" is a document, not a folder to enter.
    if (accepted) {
        if (open_dialog) return info.exists() ? NameVerdict::kAccept : NameVerdict::kNotFound;
        return info.exists() ? NameVerdict::kAskReplace : NameVerdict::kAccept;
    }
    if (!info.isDir()) return NameVerdict::kWrongType;
    return NameVerdict::kEnterFolder;
}

QStringList with_default_extension(const QStringList& paths, const QORStringSet& types) {
    if (paths.size() != 1 || types.count() == 0) return paths;
    const QORString path(paths.front().toUtf8().constData());
    // An existing path is kept as it is, so a typed folder "sub" can be entered instead of
    // becoming "sub.tif".
    if (!path.leaf_name().extension().is_empty() || QFileInfo::exists(paths.front())) return paths;
    return {paths.front() + "." + qs(types.at(0))};
}
