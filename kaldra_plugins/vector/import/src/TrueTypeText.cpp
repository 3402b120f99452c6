/*
 * Turns a string into filled curves, with FreeType reading the font. set_truetype_text first
 * measures: it notes each glyph with its pen position, since centred and right-aligned text needs
 * the full width before anything is placed. A second pass decomposes each outline through the
 * OutlineBuilder callbacks, which add curves to the FrameSet, and makes one Fill per glyph. Glyphs
 * without closed contours, such as a space, only move the pen.
 */
#include "TrueTypeText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <vector>

#include "Fill.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "PaintList.h"

namespace {

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<unsigned long> code_points(const std::string& s) {
    std::vector<unsigned long> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0xF8) extra = 0;
        // Keeps the payload bits of the lead byte: C3 A9 has one extra byte, so C3 gives 3, and 3
        // << 6 | 0x29 is E9.
        unsigned long cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        if (!ok) {
            cp = c;
            extra = 0;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

struct LibraryCloser {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceCloser {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// Builds closed curves from one glyph outline, in drawing units.
struct OutlineBuilder {
    FrameSet* set;
    double scale;  // drawing units per 26.6 unit
    Vector2 origin;
    std::vector<SetSquidge*> contours;
    FrameSquidge* current = nullptr;
    Vector2 last;

    // Glyphs are loaded with FT_LOAD_NO_SCALE, so v is in font units. At size 12 with 2048 units
    // per em, a coordinate of 1024 lands 6 drawing units from the origin.
    Vector2 at(const FT_Vector* v) const {
        return origin + Vector2(static_cast<double>(v->x) * scale, static_cast<double>(v->y) * scale);
    }
    // Ends the current contour. Decomposition returns to the start point, so the last knot should
    // meet the first and the curve closes. One that stays open is taken out of the set before it
    // is deleted, so the set keeps no dangling pointer.
    void finish() {
        if (current == nullptr) return;
        if (current->knot_count() >= 2)
            current->close_if_near(1e-9);
        if (current->closed()) {
            contours.push_back(current);
        } else {
            set->remove_squidge(current);
            delete current;
        }
        current = nullptr;
    }
    static int move_to(const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        // A new contour is the only sign that the one before has ended; the last one needs a
        // finish call after the decomposition.
        b->finish();
        b->current = static_cast<FrameSquidge*>(b->set->new_set_curve());
        b->set->add_squidge(b->current);
        b->last = b->at(to);
        b->current->append(b->current->make_knot(b->last, b->last, b->last));
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->current == nullptr) return 1;
        b->last = b->at(to);
        b->current->append_point(b->last);
        return 0;
    }
    // Both handles lie two thirds of the way to the control point, so last must still be the
    // segment's start here. From 0 by control 3 to 6 they fall at 2 and 4.
    static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->current == nullptr) return 1;
        const Vector2 c = b->at(control), e = b->at(to);
        // The cubic with the same curve as the quadratic.
        b->current->append_with_handles(b->last + (c - b->last) * (2.0 / 3.0), e + (c - e) * (2.0 / 3.0), e);
        b->last = e;
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->current == nullptr) return 1;
        b->last = b->at(to);
        b->current->append_with_handles(b->at(c1), b->at(c2), b->last);
        return 0;
    }
};

}  // namespace

bool set_truetype_text(const TrueTypeTextRequest& r, FrameSet& curves, PaintList& paint, std::string& error) {
    FT_Library raw_lib = nullptr;
    if (FT_Init_FreeType(&raw_lib) != 0) {
        error = "the font engine could not start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> lib(raw_lib);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(lib.get(), r.font_file.c_str(), 0, &raw_face) != 0) {
        error = "the font file could not be read";
        return false;
    }
    // Declared after lib and so destroyed before it: closing the library frees its faces too, and
    // the face must be closed first.
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face);
    if (!FT_IS_SCALABLE(face.get())) {
        error = "the font has no outlines";
        return false;
    }
    // Outlines in font units, scaled here: sizes far beyond a screen stay exact.
    const double per_unit = r.size / static_cast<double>(face->units_per_EM);
    const std::vector<unsigned long> chars = code_points(r.text);
    std::vector<FT_UInt> glyphs;
    double width = 0;
    FT_UInt previous = 0;
    std::vector<double> pen;
    for (unsigned long c : chars) {
        const FT_UInt g = FT_Get_Char_Index(face.get(), c);
        if (previous != 0 && g != 0 && FT_HAS_KERNING(face.get())) {
            FT_Vector k{};
            if (FT_Get_Kerning(face.get(), previous, g, FT_KERNING_UNSCALED, &k) == 0)
                width += static_cast<double>(k.x) * per_unit;
        }
        if (FT_Load_Glyph(face.get(), g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
        // glyphs and pen grow together, so index i in the second pass names the same glyph in
        // both.
        glyphs.push_back(g);
        pen.push_back(width);
        width += static_cast<double>(face->glyph->advance.x) * per_unit;
        previous = g;
    }
    double start = r.x;
    // For x 100 and a width of 30, mode 0 starts at 85 and mode 2 at 70; other modes start at x.
    if (r.mode == 0) start -= width / 2;
    if (r.mode == 2) start -= width;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineBuilder::move_to;
    funcs.line_to = &OutlineBuilder::line_to;
    funcs.conic_to = &OutlineBuilder::conic_to;
    funcs.cubic_to = &OutlineBuilder::cubic_to;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // The face has one glyph slot, which each load overwrites, so the outline is loaded again
        // here.
        if (FT_Load_Glyph(face.get(), glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        OutlineBuilder b{&curves, per_unit, Vector2(start + pen[i], r.y), {}, nullptr, Vector2()};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &b);
        b.finish();
        if (b.contours.empty()) continue;
        // All contours of a glyph share one Fill, so that an inner one can leave a hole, as in the
        // letter o.
        auto* f = new Fill(static_cast<int>(b.contours.size()), b.contours.data(), r.colour, OpacityValue(1.0));
        f->set_flag(paint_flags::kWinding, true);
        paint.add_paint(f);
    }
    return true;
}
