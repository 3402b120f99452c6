// Every glyph of a Type 1 font from the machine, shown through the charstring
// interpreter, against FreeType's unhinted outline of the same glyph in font
// units.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "PSFontFixtures.h"
#include "PSInterpreter.h"

namespace type1_outlines {

// The points are x and y in turn: one pair for M and L, three for C, with the end point last.
struct Segment {
    char tag;  // M L C
    std::vector<double> points;
};
using Contour = std::vector<Segment>;
using Outline = std::vector<Contour>;

// Closing lines back to the start and lone movetos are not part of the shape.
void normalise(Outline& o) {
    Outline out;
    for (Contour& c : o) {
        if (c.size() > 1) {
            const Segment& last = c.back();
            const std::vector<double>& start = c.front().points;
            if (last.tag == 'L' && std::fabs(last.points[0] - start[0]) < 1e-6 &&
                std::fabs(last.points[1] - start[1]) < 1e-6)
                c.pop_back();
        }
        // The size is tested again because removing the closing line can leave a bare moveto: M 0
        // 0, L 0 0 shrinks to M 0 0 and is dropped.
        if (c.size() > 1) out.push_back(c);
    }
    o = out;
}

// Closepath elements are ignored, since normalise removes explicit closing lines and both sides
// then describe a closed contour alike. Segments before the first moveto have no contour to join
// and are skipped.
Outline from_elements(const std::vector<PSPathElement>& elements) {
    Outline o;
    for (const PSPathElement& e : elements) {
        if (e.tag == PS_PATH_MOVETO) o.push_back({{'M', {e.p[0], e.p[1]}}});
        else if (o.empty()) continue;
        else if (e.tag == PS_PATH_LINETO) o.back().push_back({'L', {e.p[0], e.p[1]}});
        else if (e.tag == PS_PATH_CURVETO) o.back().push_back({'C', {e.p[0], e.p[1], e.p[2], e.p[3], e.p[4], e.p[5]}});
    }
    normalise(o);
    return o;
}

// The callbacks get the Outline under construction as user. Returning 0 lets FreeType go on; it
// starts each contour with move_to, so back() in the others has a contour to extend.
int move_to(const FT_Vector* to, void* user) {
    static_cast<Outline*>(user)->push_back({{'M', {double(to->x), double(to->y)}}});
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    static_cast<Outline*>(user)->back().push_back({'L', {double(to->x), double(to->y)}});
    return 0;
}
// Type 1 outlines have only lines and cubic curves. A quadratic one would stop the decomposition
// with an error and fail the assertion on it.
int conic_to(const FT_Vector*, const FT_Vector*, void*) { return 1; }
int cubic_to(const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* user) {
    static_cast<Outline*>(user)->back().push_back(
        {'C', {double(a->x), double(a->y), double(b->x), double(b->y), double(to->x), double(to->y)}});
    return 0;
}

// FreeType's outlines are collected first, then the same glyphs are shown through the interpreter
// and cut apart at marker fills. The three lists names, expected and got share one index, so a
// glyph left out of one must be left out of all.
TEST(Type1Outlines, EveryGlyphMatchesFreeType) {
    const std::string file = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
    std::vector<std::string> names;
    std::vector<Outline> expected;
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        char name[128];
        if (FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name) != 0) continue;
        // Accented characters built by seac are not composed.
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        // The first load, without recursion, only sorted out composed glyphs; this one supplies
        // the outline that is compared.
        ASSERT_EQ(FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << name;
        Outline o;
        // The two zeros are shift and delta, so coordinates arrive as unchanged font units.
        FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
        ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &o), 0) << name;
        normalise(o);
        names.push_back(name);
        expected.push_back(o);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // Guards against passing with few or no glyphs to compare.
    ASSERT_GT(names.size(), 300u);

    ps_font_fixtures::RecordingDevice device;
    ps_font_fixtures::DeviceScope scope(device);
    // Each glyph is followed by a marker fill, so that glyphs painting nothing stay in step.
    const char* const kMarker = " -9999 -9999 moveto -9998 -9999 lineto fill\n";
    std::vector<Outline> got;
    // An encoding has 256 slots, so the glyphs are shown in groups of that size, each with its own
    // re-encoded font.
    for (size_t from = 0; from < names.size(); from += 256) {
        const size_t count = std::min<size_t>(256, names.size() - from);
        // All slots start as .notdef, so the codes a short last group leaves over are still
        // defined.
        std::string p = "/F /NimbusSans-Regular findfont def /E 256 array def 0 1 255 {E exch /.notdef put} for\n";
        for (size_t i = 0; i < count; ++i) p += "E " + std::to_string(i) + " /" + names[from + i] + " put\n";
        // The encoding is replaced in a copy of the font dictionary. Scaling by 1000 cancels the
        // usual 0.001 font matrix, which makes user space equal to font units.
        p += "F dup length 1 add dict copy dup /Encoding E put /Chunk exch definefont 1000 scalefont setfont\n";
        for (size_t i = 0; i < count; ++i) {
            char code[8];
            // Octal escapes write all codes alike, including those of parentheses and the
            // backslash: 40 becomes \050.
            std::snprintf(code, sizeof code, "\\%03o", unsigned(i));
            p += std::string("0 0 moveto (") + code + ") show" + kMarker;
        }
        device.paints.clear();
        ASSERT_EQ(ps_run_captured(p, false), "");
        std::vector<PSPathElement> glyph;
        for (const auto& paint : device.paints) {
            // A paint starting at x = -9999 is the marker and closes the current glyph. What came
            // before it, several fills or none, becomes one outline.
            if (!paint.elements.empty() && paint.elements[0].p[0] == -9999) {
                got.push_back(from_elements(glyph));
                glyph.clear();
            } else {
                glyph.insert(glyph.end(), paint.elements.begin(), paint.elements.end());
            }
        }
        ASSERT_EQ(got.size(), from + count);
    }
    double worst = 0;
    int mismatched = 0;
    size_t points = 0;
    for (size_t g = 0; g < names.size(); ++g) {
        const Outline& a = got[g];
        const Outline& b = expected[g];
        // The flag ends the nested loops at the first difference in structure, so points are
        // compared only between segments with equal tags and thus equal numbers of coordinates.
        bool same = a.size() == b.size();
        for (size_t c = 0; same && c < a.size(); ++c) {
            same = a[c].size() == b[c].size();
            for (size_t s = 0; same && s < a[c].size(); ++s) {
                same = a[c][s].tag == b[c][s].tag;
                points += a[c][s].points.size() / 2;
                for (size_t k = 0; same && k < a[c][s].points.size(); ++k)
                    worst = std::max(worst, std::fabs(a[c][s].points[k] - b[c][s].points[k]));
            }
        }
        // Only the first five mismatches are described, but all are counted for the check below.
        if (!same && ++mismatched <= 5) ADD_FAILURE() << names[g] << ": " << a.size() << " contours, FreeType " << b.size();
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(points, 20000u);
    EXPECT_LE(worst, 1e-3) << "the largest point difference in font units";
    std::printf("%zu glyphs, %zu points compared, largest difference %g font units\n", names.size(), points, worst);
}

}  // namespace type1_outlines
