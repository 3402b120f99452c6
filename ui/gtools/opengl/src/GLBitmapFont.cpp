/*
 * Turns a QFont into OpenGL display lists, one for each character code, so that text can be drawn
 * by calling lists with the bytes of a string. Fontconfig finds the font file, FreeType renders
 * the glyphs as 1-bit images, and glBitmap compiles them into the lists. The GL context that will
 * draw the text must be current during the build.
 */
#include "GLBitmapFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFont>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The file fontconfig gives for the face's family, weight and slant.
std::string font_file(const QFont& font) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    const QByteArray family = font.family().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    // path points into match, so it is copied into file before the pattern is destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because FT_Done_FreeType also frees the faces still open in the
    // library.
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};
}  // namespace

bool build_font_lists(const GLFunctions& gl, const QFont& font) {
    // Old errors are drained so that the check at the end sees only this build's; the bound of 8
    // ends the loop where GetError keeps failing, as it may without a current context.
    for (int i = 0; i < 8 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
    gl.DeleteLists(kFontListBase, kFontListCount);
    const std::string file = font_file(font);
    if (file.empty()) return false;
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, file.c_str(), 0, &ft.face)) return false;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : 12;
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixels))) return false;
    // The box's bottom lies the descent below the baseline.
    const int descent = int(-ft.face->size->metrics.descender >> 6);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    std::vector<GLubyte> rows;
    for (int code = 0; code < kFontListCount; ++code) {
        // A code whose glyph cannot be loaded still gets a list, an empty one that draws nothing
        // and does not advance.
        gl.NewList(kFontListBase + unsigned(code), GL_COMPILE);
        if (FT_Load_Char(ft.face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0 &&
            ft.face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            const FT_GlyphSlot g = ft.face->glyph;
            const int w = int(g->bitmap.width), h = int(g->bitmap.rows);
            const int pitch = std::abs(g->bitmap.pitch), bytes = (w + 7) / 8;
            // GL wants the bottom row first.
            rows.assign(std::size_t(bytes) * (h > 0 ? h : 1), 0);
            for (int y = 0; y < h; ++y) {
                const unsigned char* from = g->bitmap.buffer + std::size_t(g->bitmap.pitch >= 0 ? y : h - 1 - y) * pitch;
                std::copy(from, from + bytes, rows.begin() + std::ptrdiff_t(h - 1 - y) * bytes);
            }
            // The raster position is the box's bottom, not the baseline: with a descent of 3, a
            // glyph of 9 rows and top 9 gets the y origin -3 and starts 3 pixels up. glBitmap
            // copies the rows into the list, so the buffer can be reused.
            gl.Bitmap(w, h, GLfloat(-g->bitmap_left), GLfloat(h - g->bitmap_top - descent), GLfloat(g->advance.x >> 6),
                      GLfloat(g->advance.y >> 6), rows.data());
        }
        gl.EndList();
    }
    return gl.GetError() == GL_NO_ERROR;
}
