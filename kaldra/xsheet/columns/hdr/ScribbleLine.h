// A freehand line drawn over a notes column: a coloured polyline whose points
// are in the exposure-sheet window's own coordinates.
#pragma once
#include "QORColour.h"
#include "QORLinkedList.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class ScribbleLine : public QORObject {
    QOR_DECLARE_CLASS(ScribbleLine)
public:
    // Opaque; a line that would be opaque white is black, so it shows on the sheet.
    explicit ScribbleLine(const QORColour& colour = QORColour(0.0, 0.0, 0.0));
    ScribbleLine(const ScribbleLine& other);
    ScribbleLine& operator=(const ScribbleLine&) = delete;
    explicit ScribbleLine(QORIStream& in);
    ~ScribbleLine() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }
    virtual ScribbleLine* clone() const { return new ScribbleLine(*this); }

    void add_point(const Vector2& p);
    // The points' bounding rectangle; both corners at (0, 0) without points.
    QORRectangle bounds() const;
    const QORLinkedList& points() const { return *points_; }
    const QORColour& colour() const { return colour_; }
    // The window object that shows the line; not owned, not stored.
    void* glyph() const { return glyph_; }
    void set_glyph(void* g) { glyph_ = g; }

private:
    QORLinkedList* points_;
    void* glyph_ = nullptr;
    QORColour colour_;
};
