/*
 * Finds the font files on disk and maps the font name stored in each one to its path, with one
 * table for Type 1 and one for TrueType. A table is filled on its first request by walking the
 * font folders and reading the name out of every file with a fitting extension; it then stays as
 * it is until the tables are reset. The last part reduces a font name to a plain file name and
 * uses it to write a text copy of a binary Type 1 file into a cache folder of the user's. Failures
 * come back as empty strings.
 */
#include "PSFontFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include "FileUtils.h"
#include "ProcessEnv.h"
#include "PSInterpreter.h"
#include "Settings.h"

namespace {

// The flags are kept apart from the dictionaries, so a scan that found no fonts still counts as
// done and is not repeated on each request.
struct Tables {
    QORStringQORStringDict type1, truetype;
    bool type1_filled = false, truetype_filled = false;
};
Tables& tables() {
    static Tables t;
    return t;
}

// The extension with its dot, in lower case: "/x/F.PFB" gives ".pfb". A dot before the last slash
// belongs to a folder, so "/a.b/font" gives "".
std::string lower_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The plain files of one folder, not recursing, in name order.
std::vector<std::string> folder_files(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened counts as empty, so one missing folder does not stop the scan
    // of the others.
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        // Passes over "." and ".." as well as hidden files.
        if (e->d_name[0] == '.') continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st;
        // stat follows links, so a link to a plain file is taken too.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
    }
    closedir(d);
    // readdir promises no order; sorting makes the scan run the same way each time.
    std::sort(out.begin(), out.end());
    return out;
}

// A configuration of our own, destroyed after use: the library's global one
// would stay for the process.
std::vector<std::string> fontconfig_folders() {
    std::vector<std::string> out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return out;
    // The folder names are copied into out, because both the list and the configuration are
    // released before the return.
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return out;
}

// Both kinds of font read the same setting and differ only in the fallback they pass.
std::string setting_folder(const char* fallback) {
    return defaults_string(QORString("FontDirectory"), QORString(fallback)).c_str();
}

void bad_font(const std::string& path) { ps_log("BAD FONT at %s\n", path.c_str()); }

void scan_type1(QORStringQORStringDict& table) {
    for (const std::string& folder : ps_type1_font_folders())
        for (const std::string& path : folder_files(folder)) {
            const std::string e = lower_extension(path);
            if (e != ".pfb" && e != ".pfa" && e != ".t1") continue;
            const std::string name = ps_type1_file_font_name(path);
            if (!name.empty()) table.set(QORString(name.c_str()), QORString(path.c_str()));
        }
}

void scan_truetype(QORStringQORStringDict& table) {
    for (const std::string& folder : ps_truetype_font_folders())
        for (const std::string& path : folder_files(folder)) {
            if (lower_extension(path) != ".ttf") continue;
            const std::string name = ps_truetype_file_font_name(path);
            if (!name.empty()) table.set(QORString(name.c_str()), QORString(path.c_str()));
        }
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

std::vector<std::string> ps_type1_font_folders() {
    std::vector<std::string> out = fontconfig_folders();
    const std::string own = setting_folder("");
    // The folder from the settings comes after the fontconfig ones and is left out when empty.
    if (!own.empty()) out.push_back(own);
    return out;
}

std::vector<std::string> ps_truetype_font_folders() {
    std::vector<std::string> out = fontconfig_folders();
    QORString fallback(data_directory());
    fallback.add_path_component("truetype");
    const std::string own = setting_folder(fallback.c_str());
    if (!own.empty()) out.push_back(own);
    return out;
}

QORStringQORStringDict& ps_type1_font_table() {
    Tables& t = tables();
    if (!t.type1_filled) {
        // Set before the scan, so a request made while scanning gets the partly filled table
        // instead of starting a second scan.
        t.type1_filled = true;
        scan_type1(t.type1);
    }
    return t.type1;
}

QORStringQORStringDict& ps_truetype_font_table() {
    Tables& t = tables();
    if (!t.truetype_filled) {
        t.truetype_filled = true;
        scan_truetype(t.truetype);
    }
    return t.truetype;
}

// New contents are assigned into the same two objects, so references handed out earlier stay valid
// but see an empty table until the next request fills it.
void ps_reset_font_tables() {
    Tables& t = tables();
    t.type1 = QORStringQORStringDict();
    t.truetype = QORStringQORStringDict();
    t.type1_filled = t.truetype_filled = false;
}

// Searches the start of the file for the key, then takes the characters between the next slash and
// the next space. With "/FontName /Helvetica def" at the start, at and slash are both 10 and end
// is 20, which leaves the 9 characters of "Helvetica".
std::string ps_type1_file_font_name(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        bad_font(path);
        return "";
    }
    char head[4096];
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    static const char kKey[] = "/FontName ";
    size_t at = std::string::npos;
    // The bound on n keeps memcmp inside the bytes really read; 10 is the length of the key
    // without its closing null.
    for (size_t i = 0; i + 10 <= n && i < 4077; ++i)
        if (std::memcmp(head + i, kKey, 10) == 0) {
            at = i + 10;
            break;
        }
    if (at == std::string::npos) {
        bad_font(path);
        return "";
    }
    size_t slash = at;
    while (slash < n && slash < 4093 && head[slash] != '/') ++slash;
    // n is tested first, since bytes of head past n were never filled.
    if (slash >= n || head[slash] != '/') {
        bad_font(path);
        return "";
    }
    size_t end = slash + 1;
    while (end < n && head[end] != ' ') ++end;
    // A name running to the end of the bytes read, or longer than a name may be.
    if (end >= n || end - slash - 1 == 0 || end - slash - 1 > 199) {
        bad_font(path);
        return "";
    }
    return std::string(head + slash + 1, end - slash - 1);
}

// Takes the name from the first matching record of the font's name table. A font without such a
// record gives "", and the scan then leaves the file out.
std::string ps_truetype_file_font_name(const std::string& path) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fputs("Unable to intialise the font engine\n", stderr);
        return "";
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        std::fputs("Failed to open font\n", stderr);
        FT_Done_FreeType(lib);
        return "";
    }
    std::string name;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName rec;
        if (FT_Get_Sfnt_Name(face, i, &rec) != 0 || rec.name_id != 6) continue;
        // The mask keeps the primary language and drops the regional part, so 0x0409 and 0x0809
        // both give 9 and either kind of English matches.
        const bool windows = rec.platform_id == 3 && (rec.encoding_id == 0 || rec.encoding_id == 1) &&
                             (rec.language_id & 0x3FF) == 9;
        const bool unicode = rec.platform_id == 0 && rec.language_id == 0;
        if (!windows && !unicode) continue;
        const FT_UInt len = std::min<FT_UInt>(rec.string_len, 512);
        // The text is UTF-16 with the high byte first, so the odd positions hold the low bytes: 00
        // 41 yields "A". The cap of 512 bytes allows 256 characters.
        for (FT_UInt k = 1; k < len; k += 2) name.push_back(static_cast<char>(rec.string[k]));
        break;
    }
    // The record's string belongs to the face, so the name had to be copied before this. The face
    // goes before the library that made it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return name;
}

// Keeps only characters that are harmless in a file name: "../My Font" becomes "..MyFont". With
// slashes dropped and "." and ".." refused, the result names an entry inside the folder it is
// joined to.
std::string ps_font_leaf_name(const std::string& name) {
    std::string leaf;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') leaf.push_back(c);
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.size() > 200) return "";
    return leaf;
}

std::string ps_font_cache_folder() {
    make_user_prefs_dir();
    QORString folder = user_prefs_dir();
    if (folder.is_empty()) return "";
    folder.add_path_component("fontcache");
    // The result is not looked at, because the folder usually exists already; the lstat test below
    // decides.
    mkdir(folder.c_str(), 0700);
    struct stat st;
    // Only a real folder of our own, never a link planted in its place.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return "";
    // An existing folder may have been made with wider permissions than mkdir asks for.
    chmod(folder.c_str(), 0700);
    return folder.c_str();
}

// Rewrites the segments of a PFB file as text: type 1 is copied, type 2 becomes hex digits, and
// type 3 ends the file. The work goes to a temporary file that takes its final name only when
// complete, so a reader never meets half a font.
std::string pfb_to_pfa(const std::string& font_name, const std::string& path) {
    std::string leaf = ps_font_leaf_name(font_name);
    const std::string folder = leaf.empty() ? "" : ps_font_cache_folder();
    if (folder.empty()) return "";
    const size_t dot = leaf.rfind('.');
    // Cuts the last extension, so "Font.pfb" becomes "Font"; a dot in first place is kept, as
    // cutting there would leave nothing.
    if (dot != std::string::npos && dot > 0) leaf.erase(dot);
    const std::string out_path = folder + "/" + leaf + ".pfa";
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) return "";
    // Placed beside the target because rename cannot cross file systems. mkstemp writes the name
    // it chose back into temp.
    std::string temp = out_path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "";
    File out(fdopen(fd, "wb"));
    // Without a stream the descriptor is still ours to close; once fdopen succeeds, closing the
    // stream closes it.
    if (!out) {
        close(fd);
        unlink(temp.c_str());
        return "";
    }
    bool ok = false;
    for (;;) {
        unsigned char h[6];
        const size_t got = std::fread(h, 1, 6, in.get());
        // The end segment is often written as its two bytes alone.
        if (got >= 2 && h[1] == 3) {
            ok = true;
            break;
        }
        if (got != 6) break;  // ended before a type 3 segment
        const int type = h[1];
        // The length is stored low byte first: 00 10 00 00 is 4096. The top byte is widened before
        // its shift, which could overflow an int.
        unsigned long length = h[2] | h[3] << 8 | h[4] << 16 | static_cast<unsigned long>(h[5]) << 24;
        if (type == 1) {
            char piece[4096];
            while (length > 0) {
                const size_t want = std::min<unsigned long>(length, sizeof piece);
                const size_t got = std::fread(piece, 1, want, in.get());
                if (got > 0 && std::fwrite(piece, 1, got, out.get()) != got) length = 0;
                if (got < want) break;
                length -= got;
            }
            if (length > 0) break;
        } else if (type == 2) {
            static const char kHex[] = "0123456789abcdef";
            unsigned long i = 0;
            int c = 0;
            for (; i < length && (c = std::fgetc(in.get())) != EOF; ++i) {
                // High digit first, so the byte 0x4F is written as "4f". A carriage return follows
                // every 32 bytes, or 64 digits.
                std::fputc(kHex[c >> 4], out.get());
                std::fputc(kHex[c & 15], out.get());
                if ((i + 1) % 32 == 0) std::fputc(13, out.get());
            }
            if (i < length) break;
        }
    }
    // The fputc results above are not checked one by one; the stream remembers a failed write and
    // reports it here.
    if (std::fflush(out.get()) != 0 || std::ferror(out.get())) ok = false;
    out.reset();
    if (!ok || std::rename(temp.c_str(), out_path.c_str()) != 0) {
        unlink(temp.c_str());
        return "";
    }
    return out_path;
}
