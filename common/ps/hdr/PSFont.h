// The font object attached to a font dictionary under "FID", the abstract
// font program it shares with the fonts scaled from it, and the glyph
// protocol the text operators run each character through.
#pragma once
#include <vector>

#include "PSMatrix.h"
#include "PSObject.h"
#include "PSPath.h"
#include "PSVM.h"

class PSFont;

class PSFontProgram : public PSVMTracked {
public:
    // Builds one glyph into the current path and paints it.
    virtual void render(PSFont& font, int code) = 0;
    // True while a glyph procedure of this program runs.
    virtual bool rendering() const = 0;
    bool valid() const { return valid_; }

protected:
    bool valid_ = false;
};

class PSFont : public PSVMTracked {
public:
    // Reads FontMatrix and FontType from the dictionary; with a null program
    // one is built from the dictionary for its FontType.
    PSFont(const PSObject& dictionary, PSFontProgram* program);
    size_t size() const override { return sizeof(*this); }

    // The text operators' steps (the CTM saved and restored by the caller).
    void begin_show();
    // False when the glyph's program raised an error or asked to stop.
    // `glyph`, when given, receives the elements the glyph built or painted.
    bool render_glyph(int code, std::vector<PSPathElement>* glyph = nullptr);
    void advance(double dx, double dy);

    PSMatrix saved_ctm;
    double wx = 0, wy = 0;  // the character width in glyph space
    PSMatrix font_matrix;
    PSObject dictionary;
    int font_type = 0;
    PSFontProgram* program = nullptr;
    bool valid = false;
    int level = 0;  // the VM level the object was made at
};

// The Type 3 program: BuildChar run with the dictionary and the code.
class Type3Program : public PSFontProgram {
public:
    explicit Type3Program(const PSObject& dictionary);
    size_t size() const override { return sizeof(*this); }
    void render(PSFont& font, int code) override;
    bool rendering() const override { return rendering_; }

private:
    PSObject build_char_;
    bool rendering_ = false;
};

// The font object under a dictionary's "FID", or null.
PSFont* ps_font_of(const PSObject& dictionary);

bool ps_register_fonts();
