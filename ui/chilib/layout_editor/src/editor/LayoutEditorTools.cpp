/*
 * Mouse tools for the layout canvas: one creates an item from a dragged band, one selects, moves
 * and resizes, and one pans the view. A press decides what is being dragged, drags only show a
 * preview, and the release passes the result to LayoutEditor; panning is the exception and takes
 * effect during the drag. The canvas has y growing upwards and the panel has it growing downwards,
 * so vertical distances change sign on the way to the editor.
 */
#include "LayoutEditorTools.h"

#include <cmath>
#include <iostream>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "LayoutEditor.h"
#include "LayoutGlyphs.h"
#include "LayoutItem.h"
#include "LayoutWorkAreaRules.h"

// Null stands for a kind without a status text; activate() then shows nothing.
const char* ItemCreateTool::status_key(int kind) {
    switch (kind) {
        case kButtonKind: return "progui/Button";
        case kRadioButtonKind: return "progui/RadioButton";
        case kTickBoxKind: return "progui/TickBox";
        case kFrameKind: return "progui/Frame";
        case kStaticTextKind: return "progui/StaticText";
        case kEditKind: return "progui/Edit";
        case kListKind: return "progui/List";
        case kComboKind: return "progui/Combo";
        case kHScrollKind: return "progui/HScroll";
        case kVScrollKind: return "progui/VScroll";
        case kColorWellKind: return "progui/ColWell";
        case kCanvasKind: return "progui/Canvas";
        default: return nullptr;
    }
}

void ItemCreateTool::activate(ToolController&) {
    if (const char* key = status_key(kind_)) show_status(key);
}

void ItemCreateTool::press(GraphicEvent& e) {
    band_ = std::make_unique<RubberBand>();
    band_->start(e);
}

void ItemCreateTool::drag(GraphicEvent& e) {
    if (band_) band_->drag(e);
}

void ItemCreateTool::release(GraphicEvent& e) {
    // A release without a press before it has no band and is ignored.
    if (!band_) return;
    band_->finish(e);
    const QORRectangle r = band_->rectangle();
    band_.reset();
    const double pixel = e.canvas != nullptr ? e.canvas->inq_pixel_size() : 1.0;
    // The smallest band is set in screen pixels and converted to canvas units, so it looks the
    // same at every zoom: 4 pixels at a pixel size of 0.5 make 2 units. A plain click therefore
    // creates nothing.
    const double least = kLayoutWorkAreaRules.min_band_pixels * pixel;
    if (r.width() < least || r.height() < least) return;
    // Whole panel pixels: the builder takes integers.
    QORRectangle panel = work_area_rect(r);
    // The corners are rounded, not the size: 10.4 to 50.6 becomes 10 to 51, which is 41 wide.
    panel = QORRectangle(Vector2(std::round(panel.min_x()), std::round(panel.min_y())),
                         Vector2(std::round(panel.max_x()), std::round(panel.max_y())));
    editor_->create_item(kind_, panel);
}

void ItemCreateTool::draw_overlay(GraphicCanvasPainter& p) {
    if (band_) band_->draw(p);
}

// Picks the target in a fixed order: an item, then an edge of the layout's bounds, then a
// selection band. An item lying over an edge therefore wins.
void LayoutSelectTool::press(GraphicEvent& e) {
    GraphicCanvas* canvas = e.canvas != nullptr ? e.canvas : editor_->work_area();
    if (canvas == nullptr) return;
    start_ = e.position;
    const bool shift = (e.modifiers & 1) != 0;
    // The nearest item hit; the later one (drawn on top) on a tie.
    LayoutItemGlyph* hit = nullptr;
    double best = 0;
    LayoutBoundsGlyph* bounds = nullptr;
    for (DisplayGraphic* g = canvas->inq_display_list().first(); g != nullptr; g = g->next()) {
        if (auto* b = dynamic_cast<LayoutBoundsGlyph*>(g)) bounds = b;
        auto* glyph = dynamic_cast<LayoutItemGlyph*>(g);
        if (glyph == nullptr) continue;
        const double d = glyph->hit_distance(e.position, 0, false);
        // A negative distance is a miss. With <= the later of two equal hits replaces the earlier
        // one.
        if (d >= 0 && (hit == nullptr || d <= best)) hit = glyph, best = d;
    }
    if (hit != nullptr) {
        // A shift-click on a selected item takes it out of the selection and starts no drag.
        if (shift && hit->is_selected()) {
            canvas->deselect(hit);
            hit->deselected();
            dragging_ = kNothing;
            return;
        }
        // An item that is already selected leaves the selection as it is, so several items can be
        // dragged by any one of them.
        if (!hit->is_selected()) {
            if (!shift) editor_->clear_selection();
            canvas->select(hit);
            hit->set_selected(true);
            editor_->refresh_properties();
        }
        // Grabs left from an earlier press are cleared first, so that only the glyph hit now has
        // one.
        for (DisplayGraphic* g : canvas->inq_selection())
            if (auto* glyph = dynamic_cast<LayoutItemGlyph*>(g)) glyph->clear_grabs();
        hit->grab_at(e.position);
        dragging_ = kItems;
        return;
    }
    if (bounds != nullptr) {
        const LayoutBoundsGlyph::Edge edge = bounds->edge_at(e.position);
        bounds->set_grab(edge);
        if (edge != LayoutBoundsGlyph::kNone) {
            std::cerr << (edge == LayoutBoundsGlyph::kRightEdge ? "Selected right\n" : "Selected top\n");
            dragging_ = kBounds;
            return;
        }
    }
    // With shift held the old selection stays, and the band adds to it.
    if (!shift) editor_->clear_selection();
    band_ = std::make_unique<RubberBand>();
    band_->start(e);
    dragging_ = kBand;
}

// Shifts the glyphs only; the items keep their rectangles until the release.
void LayoutSelectTool::show_drag(const Vector2& delta) {
    GraphicCanvas* canvas = editor_->work_area();
    if (canvas == nullptr) return;
    for (DisplayGraphic* g : canvas->inq_selection())
        if (auto* glyph = dynamic_cast<LayoutItemGlyph*>(g)) glyph->set_drag(delta);
}

void LayoutSelectTool::drag(GraphicEvent& e) {
    // Rounded to whole units exactly as in release(), so the item lands where the preview showed
    // it.
    const Vector2 delta(std::round(e.position.x - start_.x), std::round(e.position.y - start_.y));
    switch (dragging_) {
        case kItems: show_drag(delta); break;
        case kBounds:
            for (DisplayGraphic* g = editor_->work_area()->inq_display_list().first(); g != nullptr; g = g->next())
                if (auto* b = dynamic_cast<LayoutBoundsGlyph*>(g)) b->set_drag(delta);
            break;
        case kBand: band_->drag(e); break;
        case kNothing: break;
    }
}

void LayoutSelectTool::release(GraphicEvent& e) {
    const Vector2 delta(std::round(e.position.x - start_.x), std::round(e.position.y - start_.y));
    const Drag was = dragging_;
    // Reset before anything else can return, so the tool is idle again in every case.
    dragging_ = kNothing;
    GraphicCanvas* canvas = editor_->work_area();
    if (canvas == nullptr) return;
    if (was == kItems) {
        // The preview shift is taken back before the real move, or the glyphs would show the
        // distance twice.
        show_drag(Vector2(0, 0));
        // Dragging up by 5 gives delta.y 5 and moves the items by -5 in the panel. A drag of 0 is
        // left out, so a click makes no undo entry.
        if (delta.x != 0 || delta.y != 0) editor_->move_selection(delta.x, -delta.y, true);
    } else if (was == kBounds) {
        for (DisplayGraphic* g = canvas->inq_display_list().first(); g != nullptr; g = g->next()) {
            auto* b = dynamic_cast<LayoutBoundsGlyph*>(g);
            if (b == nullptr) continue;
            // Read before set_grab() below clears it.
            const LayoutBoundsGlyph::Edge edge = b->grab();
            b->set_drag(Vector2(0, 0));
            b->set_grab(LayoutBoundsGlyph::kNone);
            if (edge == LayoutBoundsGlyph::kRightEdge && delta.x != 0) editor_->resize_bounds(delta.x, 0);
            // Pulling the lower edge down by 8 gives delta.y -8 and makes the layout 8 higher.
            if (edge == LayoutBoundsGlyph::kHeightEdge && delta.y != 0) editor_->resize_bounds(0, -delta.y);
            break;
        }
    } else if (was == kBand && band_) {
        band_->finish(e);
        const QORRectangle area = band_->rectangle();
        band_.reset();
        for (DisplayGraphic* g = canvas->inq_display_list().first(); g != nullptr; g = g->next()) {
            auto* glyph = dynamic_cast<LayoutItemGlyph*>(g);
            // Only items lying wholly inside the band are added; touching it is not enough.
            if (glyph == nullptr || glyph->is_selected() || !area.contains_rect(glyph->bounds())) continue;
            canvas->select(glyph);
            glyph->set_selected(true);
        }
        editor_->refresh_properties();
        canvas->damage();
    }
}

void LayoutSelectTool::draw_overlay(GraphicCanvasPainter& p) {
    if (band_) band_->draw(p);
}

void LayoutPanTool::drag(GraphicEvent& e) {
    GraphicCanvas* canvas = e.canvas;
    if (canvas == nullptr) return;
    // The world point under the pointer stays put: the origin moves against the drag.
    const Vector2 o = canvas->inq_origin();
    // With last_ at 10 and the pointer at 14 the origin moves by -4, which puts the pointer over
    // 10 again.
    canvas->set_origin(o.x - (e.position.x - last_.x), o.y - (e.position.y - last_.y));
    canvas->damage();
    // The pointer is over last_ again in the moved view, so last_ stays.
}
