// Shared, stateless drawers that mark a point of a glyph with a small mark of
// a fixed size on the screen, chosen by a marker type number.
#pragma once
#include "Vector.h"

class GlyphPainter;

class GlyphMarker {
public:
    GlyphMarker() = default;
    GlyphMarker(const GlyphMarker&) = delete;
    GlyphMarker& operator=(const GlyphMarker&) = delete;
    virtual ~GlyphMarker() = default;
    // Half the marker's extent in canvas units.
    virtual double inq_size() const;
    // Centred on the local point; nothing without a painter.
    virtual void draw(GlyphPainter* painter, const Vector2& local_point) const = 0;
};

// One of the painter's point symbols 'a' to 'w'.
class SymbolGlyphMarker : public GlyphMarker {
public:
    explicit SymbolGlyphMarker(char letter) : letter_(letter) {}
    void draw(GlyphPainter* painter, const Vector2& local_point) const override;
    char letter() const { return letter_; }

private:
    char letter_;
};

class BoxGlyphMarker : public GlyphMarker {
public:
    void draw(GlyphPainter* painter, const Vector2& local_point) const override;
};

class FilledBoxGlyphMarker : public GlyphMarker {
public:
    void draw(GlyphPainter* painter, const Vector2& local_point) const override;
};

// Corner brackets covering two thirds of each side, and a centre cross.
class TargetGlyphMarker : public GlyphMarker {
public:
    double inq_size() const override;
    void draw(GlyphPainter* painter, const Vector2& local_point) const override;
};

// The shared marker of a type; every unknown type gives the filled box.
GlyphMarker* glyph_marker_for_type(int type);
