// The Type 1 font program: the encrypted charstrings of a font dictionary by
// character code, and the interpreter that decrypts one and runs its commands
// against the current path (no hinting, no accented characters, flex drawn as
// its two curves). Malformed charstrings end in invalidfont.
#pragma once
#include <cstddef>
#include <cstdint>

#include "PSFont.h"

class Type1Program : public PSFontProgram {
public:
    explicit Type1Program(const PSObject& dictionary);
    size_t size() const override { return sizeof(*this); }
    void render(PSFont& font, int code) override;
    bool rendering() const override { return false; }

    static constexpr int kStackSize = 24;
    // Nested callsubr levels and commands one glyph may run before the font
    // counts as broken.
    static constexpr int kMaxSubrDepth = 10;
    static constexpr long kMaxCommands = 1000000;

private:
    PSObject glyphs_[256];
    int paint_type_ = 0;
    double stroke_width_ = 0;
    PSObject subrs_;
    PSObject other_subrs_;
};

// Decrypts charstring bytes (key 4330) dropping the first four plain bytes;
// the plain length written to out (at most length - 4).
size_t ps_charstring_decrypt(const uint8_t* in, size_t length, uint8_t* out);
