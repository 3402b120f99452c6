// Fonts made by the tests: Type 1 charstrings encrypted from their commands,
// a tiny Type 1 font and a Type 3 font as program text, and a device that
// records what the glyphs paint.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "PSDevice.h"
#include "PSFontFiles.h"
#include "Settings.h"

namespace ps_font_fixtures {

// Charstring numbers and commands: a number is pushed, an op below 32 is a
// command, 1200 + n the escape command 12 n.
struct Op {
    int value;
    bool number;
};
inline Op n(int v) { return {v, true}; }
inline Op op(int c) { return {c, false}; }
inline Op esc(int c) { return {1200 + c, false}; }
// A byte written as it is.
inline Op raw(int b) { return {2000 + b, false}; }

enum : int { HSBW = 13, RMOVETO = 21, RLINETO = 5, CLOSEPATH = 9, ENDCHAR = 14, CALLSUBR = 10, RETURN = 11,
             RRCURVETO = 8 };
enum : int { SEAC = 6, DIV = 12, CALLOTHERSUBR = 16, POP = 17, SETCURRENTPOINT = 33 };

inline std::vector<uint8_t> plain_bytes(const std::vector<Op>& ops) {
    std::vector<uint8_t> b = {0, 0, 0, 0};  // the four leading bytes
    for (const Op& o : ops) {
        if (!o.number) {
            if (o.value >= 2000) {
                b.push_back(uint8_t(o.value - 2000));
            } else if (o.value >= 1200) {
                b.push_back(12);
                b.push_back(uint8_t(o.value - 1200));
            } else {
                b.push_back(uint8_t(o.value));
            }
        } else if (o.value >= -107 && o.value <= 107) {
            b.push_back(uint8_t(o.value + 139));
        } else if (o.value >= 108 && o.value <= 1131) {
            b.push_back(uint8_t((o.value - 108) / 256 + 247));
            b.push_back(uint8_t((o.value - 108) % 256));
        } else if (o.value <= -108 && o.value >= -1131) {
            b.push_back(uint8_t((-o.value - 108) / 256 + 251));
            b.push_back(uint8_t((-o.value - 108) % 256));
        } else {
            b.push_back(255);
            for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(uint32_t(o.value) >> s));
        }
    }
    return b;
}

inline std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain, uint16_t key) {
    std::vector<uint8_t> out;
    uint16_t r = key;
    for (uint8_t p : plain) {
        const uint8_t c = uint8_t(p ^ (r >> 8));
        r = uint16_t((c + r) * 52845u + 22719u);
        out.push_back(c);
    }
    return out;
}

inline std::string hex(const std::vector<uint8_t>& bytes) {
    static const char k[] = "0123456789abcdef";
    std::string s = "<";
    for (uint8_t b : bytes) {
        s += k[b >> 4];
        s += k[b & 15];
    }
    return s + ">";
}

// A charstring as a hexadecimal string literal.
inline std::string charstring(const std::vector<Op>& ops) { return hex(encrypt(plain_bytes(ops), 4330)); }

struct Glyph {
    const char* name;
    int code;
    std::vector<Op> ops;
};

// The dictionary body of a Type 1 font (up to the definefont), without eexec.
inline std::string type1_font(const std::string& name, const std::vector<Glyph>& glyphs,
                              const std::vector<std::vector<Op>>& subrs, int paint_type = 0) {
    std::string p = "/" + name + " 14 dict dup begin\n/FontName /" + name + " def /FontType 1 def /PaintType " +
                    std::to_string(paint_type) +
                    " def /StrokeWidth 20 def\n/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
                    "/Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\n";
    for (const Glyph& g : glyphs) p += "Encoding " + std::to_string(g.code) + " /" + g.name + " put\n";
    p += "/CharStrings " + std::to_string(glyphs.size() + 1) + " dict dup begin\n";
    for (const Glyph& g : glyphs) p += "/" + std::string(g.name) + " " + charstring(g.ops) + " def\n";
    p += "end def\n/Private 4 dict dup begin /Subrs [\n";
    for (const auto& s : subrs) p += charstring(s) + "\n";
    p += "] def /OtherSubrs [{} {} {} {3}] def end def\nend definefont pop\n";
    return p;
}

// Records each fill and stroke as its elements.
class RecordingDevice : public PSDevice {
public:
    struct Paint {
        bool stroke;
        std::vector<PSPathElement> elements;
    };
    std::vector<Paint> paints;
    void fill(const PSPath& p) override { record(p, false); }
    void stroke(const PSPath& p) override { record(p, true); }
    // The tags of a paint as letters: M L C Z.
    std::string tags(size_t i) const {
        std::string s;
        for (const PSPathElement& e : paints.at(i).elements)
            s += e.tag == PS_PATH_MOVETO ? 'M' : e.tag == PS_PATH_LINETO ? 'L' : e.tag == PS_PATH_CURVETO ? 'C' : 'Z';
        return s;
    }

private:
    void record(const PSPath& p, bool stroke) {
        Paint paint{stroke, {}};
        for (size_t i = 0; i < p.drawn_count(); ++i) paint.elements.push_back(p.elements[i]);
        paints.push_back(paint);
    }
};

// Installs the device for a scope.
struct DeviceScope {
    explicit DeviceScope(PSDevice& d) { ps_set_current_device(&d); }
    ~DeviceScope() { ps_set_current_device(nullptr); }
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;
};

// A fresh folder given as the "FontDirectory" setting, the font tables
// emptied so that the next use scans again; all undone at the end.
struct FontFolder {
    FontFolder() {
        char tmpl[] = "/tmp/psfontsXXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
        defaults_set_entry(QORString("*.FontDirectory"), QORString(path.c_str()));
        ps_reset_font_tables();
    }
    ~FontFolder() {
        defaults_set_entry(QORString("*.FontDirectory"), QORString(""));
        ps_reset_font_tables();
        if (!path.empty()) std::system(("rm -rf " + path).c_str());
    }
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;
    void write(const std::string& leaf, const std::string& bytes) const {
        std::ofstream(path + "/" + leaf, std::ios::binary) << bytes;
    }
    std::string path;
};

}  // namespace ps_font_fixtures
