// The fonts glyphs measure and draw text with: a face of the toolkit's font
// table at a size. GlyphWindowFont measures with the window font itself.
#pragma once
#include <memory>

#include "QORFont.h"
#include "QORString.h"
#include "Vector.h"

class GlyphFont {
public:
    GlyphFont(int face, double size) : face_(face), size_(size) {}
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;
    virtual ~GlyphFont() = default;

    // Width and height of the text.
    virtual Vector2 measure(const QORString& text) = 0;
    virtual double inq_width(const QORString& text) = 0;
    virtual double inq_descent() = 0;
    virtual double inq_size() { return size_; }
    // A font of the face and size.
    virtual QORFont make_font();

    Vector2 measure(const char* text) { return measure(QORString(text ? text : "")); }
    double inq_width(const char* text) { return inq_width(QORString(text ? text : "")); }
    int inq_face() const { return face_; }

private:
    int face_;
    double size_;
};

class GlyphWindowFont : public GlyphFont {
public:
    GlyphWindowFont(int face, double size);

    using GlyphFont::inq_width;
    using GlyphFont::measure;
    // The width of the text's extent and the size as its height.
    Vector2 measure(const QORString& text) override;
    double inq_width(const QORString& text) override;
    double inq_descent() override { return 0.0; }
    QORFont make_font() override { return font_; }

private:
    QORFont font_;
};
