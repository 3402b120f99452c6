// A sheet with one track of a column type in its first column, the views made
// through the registry, and what the recording painter drew read back as
// shapes (paths, filled rectangles, texts) placed in the frame rows.
#pragma once
#include <string>
#include <vector>

#include "SubColumnView.h"
#include "XSheetViewTestSupport.h"

struct Shape {
    std::string kind;  // "filled", "stroked" (paths), "rect", "frame" (stroked rectangle), "text"
    double r = 0, g = 0, b = 0;
    std::vector<Vector2> points;  // a rectangle's two corners; a text's position
    std::string text;
    double cx() const;
    double cy() const;
};

std::vector<Shape> shapes_of(const RecordingPainter& p);

struct TrackSheet {
    // The track joins column 0 and gets its view and cell views.
    TrackSheet(SubColumn* track, int frames, double height = 400.0);
    // Views for keys made since.
    void refresh();
    // Draws everything and reads it back.
    std::vector<Shape> draw();
    // The frame whose row centre lies nearest the height (0 for none within half a row).
    int frame_at_height(double y) const;
    QORRectangle row(int frame) const;

    TestSheet s;
    SubColumn* track;
    SubColumnView* view = nullptr;
};
