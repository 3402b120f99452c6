// The glyph of one curve of a vector drawing: it draws its squidge with the
// curve drawer and picks it by the nearest point on it; its owner keeps the
// squidge alive while the glyph exists. The vector tools' colours for selected
// curves come with it.
#pragma once
#include "Glyph.h"
#include "QORColour.h"

class Squidge;

class CurveGlyph : public Glyph {
public:
    explicit CurveGlyph(Squidge* squidge);

    void draw(GlyphPainter* painter) override;
    // The squidge's bounding box.
    void compute_bounds() override;
    // The squared distance to the nearest point of the curve; -1 without knots.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;

    // Draws the curve; dimmed while the picture under it is the one edited,
    // alternate picks the second colour of a selected curve.
    virtual void draw_curve(GlyphPainter* painter, bool dimmed, bool alternate);

    Squidge* squidge() const { return squidge_; }
    void set_dimmed(bool on) { dimmed_ = on; }
    bool dimmed() const { return dimmed_; }

private:
    Squidge* squidge_;
    bool dimmed_ = false;
};

// Strokes the squidge's segments as one path in the painter's colour.
void draw_squidge(GlyphPainter* painter, const Squidge& squidge);

// The colours of the vector tools for a selected curve (0 or 1) and an unselected one.
struct VectorToolColours {
    static QORColour selected(int which);
    static QORColour unselected();
};
