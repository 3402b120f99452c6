// The editing glyphs of the multiplane window's diagram (depth across, E/W or
// N/S up): the camera with its lens rays, one edge-on line per depth layer,
// and the handles of translation nodes. Drags write live and file one named
// step at release.
#pragma once
#include "Matrix.h"
#include "Rectangle.h"
#include "Vector.h"

class CNodeDepth;
class CNodeMPCamera;
class CNodeTranslate;
class NumericSubColumn;

// What the glyphs share of the window's model.
struct MPDiagram {
    enum View { kTop = 0, kSide = 1 };
    int view = kTop;
    int frame = 1;
    // Width to height of the scene camera's field chart.
    double aspect = 4.0 / 3.0;
    // Set while a camera drag is in progress: no rebuilds.
    bool hold = false;
};

// A miss in the glyphs' squared hit distances.
constexpr double kMissed = 1e6;

class MPCameraGlyph {
public:
    enum Handle { kBody = 1, kNone = 2, kLens = 3, kPosition = 4 };
    MPCameraGlyph(MPDiagram& diagram, CNodeMPCamera& camera);

    void refresh();
    // The camera at (depth, N) in "Side", (depth, -E) in "Top".
    Vector2 origin() const { return Vector2(depth_, diagram_.view == MPDiagram::kSide ? side_ : -side_); }
    QORRectangle body() const;
    double hit_distance(const Vector2& p);
    bool press(bool control);
    // With no drag the committed values come back.
    void drag(const Matrix44* drag);
    void release(const Matrix44* drag);

    int handle() const { return handle_; }
    bool dragging() const { return dragging_; }
    double depth() const { return depth_; }
    double side() const { return side_; }
    double lens() const { return lens_; }

private:
    // Where the drag started: what the drag transform carries.
    Vector2 start_origin() const {
        return Vector2(committed_depth_, diagram_.view == MPDiagram::kSide ? committed_side_ : -committed_side_);
    }
    double lens_for(const Matrix44& drag) const;
    NumericSubColumn* side_track() const;
    void write(NumericSubColumn* track, double old_value, double new_value, bool file, const char* message);

    MPDiagram& diagram_;
    CNodeMPCamera& camera_;
    bool dragging_ = false;
    int handle_ = kNone;
    int ray_ = 1;
    Vector2 anchor_, last_anchor_;
    double depth_ = 0, side_ = 0, lens_ = 0;
    double committed_depth_ = 0, committed_side_ = 0, committed_lens_ = 0;
};

class MPLayerGlyph {
public:
    // extent: the world bounds of the layer's image.
    MPLayerGlyph(MPDiagram& diagram, CNodeDepth& node, const QORRectangle& extent);
    void refresh();
    double hit_distance(const Vector2& p) const;
    void press() { dragging_ = true; }
    void drag(const Matrix44& drag);
    void release(const Matrix44& drag);
    double depth() const { return depth_; }
    double centre() const { return centre_; }
    double half_length() const { return half_; }

private:
    MPDiagram& diagram_;
    CNodeDepth& node_;
    QORRectangle extent_;
    double depth_ = 0, written_ = 0, centre_ = 0, half_ = 0;
    bool dragging_ = false;
};

// The handle of a one-axis translation node, on the layer line it shares.
class MPTranslateGlyph {
public:
    MPTranslateGlyph(MPDiagram& diagram, CNodeTranslate& node, const MPLayerGlyph* layer);
    // East-west nodes in "Top", north-south ones in "Side", two-axis ones in both.
    bool pickable() const;
    double hit_distance(const Vector2& p) const;
    void press();
    // Only the vertical offset of the drag counts.
    void drag(double dy);
    void release(double dy);
    const Vector2& translation() const { return translation_; }
    // The layer line the handle sits on, or null.
    const MPLayerGlyph* layer() const { return layer_; }
    bool two_axis() const { return two_axis_; }
    bool east_west() const { return east_west_; }

private:
    Vector2 moved(double dy) const;
    void write(const Vector2& to, bool file);

    MPDiagram& diagram_;
    CNodeTranslate& node_;
    const MPLayerGlyph* layer_;
    bool two_axis_ = false, east_west_ = false;
    Vector2 translation_, start_;
};
