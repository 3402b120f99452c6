// A glyph toolkit that edits the curves of one squidge set: the knot-dragging
// select tool and the add, move and remove keyframe-marker tools, with the
// edits they make on the set (each tool gesture ends with the set's
// edit-finished event, which names the change).
#pragma once
#include "GlyphToolkit.h"
#include "Vector.h"

class Bead;
class Knot;
class SetSquidge;
class SquidgeSet;

class CurveToolkit : public GlyphToolkit {
public:
    enum CurveTool { kAddMarkerTool = 25, kMoveMarkerTool = 26, kRemoveMarkerTool = 30 };
    // Pick distance in the set's coordinates.
    static constexpr double kPickDistance = 6.0;

    // The cursor is a copy of the given one; the set is not owned.
    CurveToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor, SquidgeSet* curves);
    ~CurveToolkit() override;

    SquidgeSet* curves() const { return curves_; }
    // Tools 2, 25, 26 and 30; the base's for any other id.
    GlyphTool* make_tool(int id) override;

    // The knot within the distance of the point, nearest first; null for none.
    Knot* knot_near(const Vector2& p, double distance) const;
    // The marker (bead) within the distance of the point; null for none.
    Bead* marker_near(const Vector2& p, double distance) const;
    // Moves the knot's point (its handles with it) and reports the change.
    bool move_knot(Knot* knot, const Vector2& to);
    // A marker on the curve nearest the point, when one passes within the
    // distance; the set hears of it.
    Bead* add_marker(const Vector2& p, double distance);
    // The marker slides to the point of its curve nearest p.
    bool move_marker(Bead* marker, const Vector2& p);
    // The set hears of it, then it is deleted.
    bool remove_marker(Bead* marker);
    // Ends a gesture: the set's watchers hear the change's name.
    void finish_edit(const char* change_name);

private:
    SquidgeSet* curves_;
};
