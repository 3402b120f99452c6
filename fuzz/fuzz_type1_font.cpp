// Mutated Type 1 font programs: the first byte picks what the rest is. Even:
// a glyph's charstring and its subroutines in plain bytes (split at 0xFF
// 0xFE), encrypted here and shown, measured and taken as a path. Odd: the
// private part of a font file, run through eexec and then used. Every input
// must end in the interpreter's own report or none, never a crash or hang,
// and leave its stacks and VM level as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_ps_setup.h"

namespace {

std::string encrypted(const uint8_t* p, size_t n, uint16_t key, bool lead, bool as_hex) {
    std::string out;
    uint16_t r = key;
    auto put = [&](uint8_t plain) {
        const uint8_t c = uint8_t(plain ^ (r >> 8));
        r = uint16_t((c + r) * 52845u + 22719u);
        if (as_hex) {
            static const char k[] = "0123456789abcdef";
            out += k[c >> 4];
            out += k[c & 15];
        } else {
            out += char(c);
        }
    };
    if (lead)
        for (int i = 0; i < 4; ++i) put(0);
    for (size_t i = 0; i < n; ++i) put(p[i]);
    return out;
}

const char* const kUse =
    "{/Fz findfont dup 40 scalefont setfont 0 0 moveto (ab\\001) show (ab) stringwidth pop pop "
    "newpath 0 0 moveto (ba) true charpath pathbbox pop pop pop pop} stopped pop\n";

std::string charstring_font(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE && parts.size() < 9) {
            parts.emplace_back();
            ++i;
            continue;
        }
        parts.back() += char(data[i]);
    }
    auto hex = [](const std::string& plain) {
        return "<" + encrypted(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 4330, true, true) + ">";
    };
    std::string p =
        "/Fz 12 dict dup begin /FontType 1 def /PaintType 0 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
        "/FontBBox [0 0 1000 1000] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for\n"
        "Encoding 97 /a put Encoding 98 /b put Encoding 1 /c put\n/CharStrings 4 dict dup begin /a " +
        hex(parts[0]) + " def /b " + hex(parts.size() > 1 ? parts[1] : parts[0]) + " def /c <> def end def\n" +
        "/Private 4 dict dup begin /Subrs [";
    for (size_t i = 1; i < parts.size(); ++i) p += " " + hex(parts[i]);
    p += "] def /OtherSubrs [{} {} {} {pop 3} {}] def end def\nend definefont pop\n";
    return p + kUse;
}

std::string font_file(const uint8_t* data, size_t size) {
    return "%!FontType1-1.0: Fz\n/FontName /Fz def\ncurrentfile eexec\n" +
           encrypted(data, size, 55665, true, false) + "\n" + std::string(64, '0') + "\ncleartomark\n" + kUse;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ps_fuzz_initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 65536) return 0;
    ps_fuzz_run(data[0] % 2 == 0 ? charstring_font(data + 1, size - 1) : font_file(data + 1, size - 1));
    return 0;
}
