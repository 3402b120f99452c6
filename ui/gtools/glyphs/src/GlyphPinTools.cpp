/*
 * Scales, rotates or mirrors the selected glyphs about a pin by dragging. GlyphPinTool holds the
 * shared course: on_activate finds a pin glyph or places a free pin, on_press decides between
 * moving the pin and transforming, and on_drag and on_release carry this out. The derived tools
 * supply apply_step, which fills record_ and returns whether the step changes anything, and
 * show_status. The glyphs at work are cursor copies in transformed_, which go from begin_drag
 * through drag to end_drag or cancel_drag.
 */
#include "GlyphPinTools.h"

#include <cmath>

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphPainter.h"
#include "GlyphToolkit.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "WindowCursors.h"

namespace {
constexpr int kPinType = 3;
constexpr double kPinHalf = 8.0;
constexpr double kNear = 25.0;  // 5 units, squared
// Also compared with squared lengths, so it stands for about 5.1 units.
constexpr double kTolerance = 26.0;
constexpr double kPi = 3.14159265358979323846;

double length2(const Vector2& v) { return v.x * v.x + v.y * v.y; }

void show_number(GlyphTool& tool, const char* key, double value) {
    tool.status_text(QORMessage(key, MessageText(QORString(value, "%.2f"))));
}

void draw_cross(GlyphPainter* painter, const Vector2& at) {
    painter->move_to_canvas(Vector2(at.x - kPinHalf, at.y - kPinHalf));
    painter->line_to_canvas(Vector2(at.x + kPinHalf, at.y + kPinHalf));
    painter->stroke_path();
    painter->move_to_canvas(Vector2(at.x - kPinHalf, at.y + kPinHalf));
    painter->line_to_canvas(Vector2(at.x + kPinHalf, at.y - kPinHalf));
    painter->stroke_path();
}

// The messages of a pin tool's status, by its state.
struct PinTexts {
    const char* no_snap;
    const char* pin_glyph;
    const char* idle;
};

// The status shared by the scale and rotate tools; `idle` is the text of a
// free pin the pointer is not moving.
void show_pin_status(GlyphPinTool& tool, bool pin_glyph, bool moving, bool button_down, int modifiers,
                     const PinTexts& texts) {
    // The first case that fits wins, so a pin glyph hides the texts about moving a pin. Left Alt
    // announces a move only while the button is up; once it is down, the choice made in on_press
    // counts.
    if (!pin_glyph && !tool.inq_free_pin_shown()) {
        tool.status_message("gtools/NOTHING_SELECTED");
    } else if (pin_glyph) {
        tool.status_message((modifiers & held_keys::kRightAlt) ? texts.no_snap : texts.pin_glyph);
    } else if (moving || ((modifiers & held_keys::kLeftAlt) && !button_down)) {
        tool.status_message("glyph_tools/MOVE_ORIGIN");
    } else if (modifiers & held_keys::kRightAlt) {
        tool.status_message(texts.no_snap);
    } else {
        tool.status_message(texts.idle);
    }
}
}  // namespace

GlyphPinTool::GlyphPinTool(GlyphToolkit* toolkit) : GlyphTool(toolkit) {}

GlyphPinTool::~GlyphPinTool() = default;

GlyphCanvasRoot* GlyphPinTool::host() const { return inq_toolkit() ? inq_toolkit()->inq_host() : nullptr; }

// Covers the 16 by 16 square of the cross. When the pin moves, both the old and the new place need
// this, or a stale cross stays on screen.
void GlyphPinTool::damage_pin_square(const Vector2& at) {
    if (GlyphCanvasRoot* h = host())
        h->damage(QORRectangle(Vector2(at.x - kPinHalf, at.y - kPinHalf), 2.0 * kPinHalf, 2.0 * kPinHalf));
}

void GlyphPinTool::on_activate(ToolController&) {
    first_step_pending_ = true;
    moving_pin_ = false;
    button_down_ = false;
    snapped_ = false;
    pin_glyph_.reset();
    transformed_.clear();
    GlyphInstancePtrEDList* selection = inq_toolkit() ? inq_toolkit()->inq_selection() : nullptr;
    // Exactly one selected pin glyph serves as the pin. With none or several, a free pin goes to
    // the centre of the bounds of the other glyphs: boxes from 0 to 10 and from 20 to 40 put it at
    // 20.
    int pins = 0;
    BoundRect others;
    if (selection)
        for (GlyphCanvas* c : *selection) {
            if (!c) continue;
            if (c->inq_type() == kPinType) {
                // Each pin found overwrites the one before; the copy is kept only if the count
                // ends at one.
                pin_glyph_ = std::make_unique<GlyphCanvas>(*c);
                ++pins;
            } else {
                others.unite(c->inq_selection_bounds());
            }
        }
    const int modifiers = inq_toolkit() ? inq_toolkit()->last_modifiers() : 0;
    if (pins == 1) {
        show_status(modifiers);
        return;
    }
    pin_glyph_.reset();
    free_pin_shown_ = false;
    if (!others.is_empty()) {
        pin_ = others.rect().centre();
        free_pin_shown_ = true;
    }
    if (pins < 2)
        show_status(modifiers);
    else
        status_message("glyph_tools/MORE_THAN_ONE_PIN");
    if (free_pin_shown_) damage_pin_square(pin_);
}

void GlyphPinTool::on_deactivate(ToolController&) {
    // A transform cut short is dropped, so that no dragged image stays.
    for (auto& c : transformed_) c->cancel_drag();
    transformed_.clear();
    // The square is damaged while the pin still counts as shown, so that the next redraw takes the
    // cross away.
    if (free_pin_shown_) damage_pin_square(pin_);
    free_pin_shown_ = false;
    pin_glyph_.reset();
    status_message(nullptr);
}

void GlyphPinTool::on_modifiers_changed(GraphicKeyEvent& e) { show_status(e.modifiers); }

void GlyphPinTool::on_press(GraphicEvent& e) {
    button_down_ = true;
    first_step_pending_ = true;
    moving_pin_ = false;
    press_point_ = e.position;
    remember_event_point(e);
    // Pressing does something to the pin only when it is a free one.
    if (!pin_glyph_ && free_pin_shown_) {
        if (e.modifiers & held_keys::kLeftAlt) {
            moving_pin_ = true;
            // The old pin position becomes the press point, which gives move_pin a place to snap
            // back to.
            press_point_ = pin_;
            // With Left Alt the pin jumps to the pointer even on a click without a drag, as
            // on_release skips its work only while the first step is pending.
            first_step_pending_ = false;
        } else if (length2(press_point_ - pin_) < kNear) {
            moving_pin_ = true;
            press_point_ = pin_;
        }
    }
    show_status(e.modifiers);
}

void GlyphPinTool::move_pin(const GraphicEvent& e) {
    damage_pin_square(pin_);
    pin_ = e.position;
    snapped_ = false;
    // Within 5 units of its old place the pin snaps back there, unless Right Alt is held.
    if (!(e.modifiers & held_keys::kRightAlt) && length2(pin_ - press_point_) < kNear) {
        pin_ = press_point_;
        snapped_ = true;
    }
    damage_pin_square(pin_);
    status_message(snapped_ ? "gtools/SNAP_TO" : "glyph_tools/MOVE_ORIGIN");
}

// Takes copies of its own, so that the drag keeps its set of cursors even if the selection list
// changes meanwhile. Pin glyphs are left out.
void GlyphPinTool::collect_transformed() {
    transformed_.clear();
    GlyphInstancePtrEDList* selection = inq_toolkit() ? inq_toolkit()->inq_selection() : nullptr;
    if (!selection) return;
    for (GlyphCanvas* c : *selection)
        if (c && c->inq_type() != kPinType) transformed_.push_back(std::make_unique<GlyphCanvas>(*c));
}

void GlyphPinTool::on_drag(GraphicEvent& e) {
    if (moving_pin_) {
        move_pin(e);
    } else if (!pin_glyph_ && free_pin_shown_) {
        // The first drag event only begins the drags; its movement shows with the next event or
        // the release.
        if (first_step_pending_) {
            collect_transformed();
            for (auto& c : transformed_) c->begin_drag();
        } else {
            // The result matters only at the release, so it is not used here.
            apply_step(pin_, e);
            for (auto& c : transformed_) c->drag(inq_drag_record());
        }
    }
    first_step_pending_ = false;
}

void GlyphPinTool::on_release(GraphicEvent& e) {
    button_down_ = false;
    // A click without a drag has begun nothing, so there is nothing to end.
    if (!first_step_pending_) {
        if (moving_pin_) {
            move_pin(e);
        } else if (!pin_glyph_ && free_pin_shown_) {
            const bool changes = apply_step(pin_, e);
            // A release that changes nothing drops the drags its first step began.
            for (auto& c : transformed_) {
                if (changes)
                    c->end_drag(inq_drag_record());
                else
                    c->cancel_drag();
            }
            // The drags are over; emptying the list keeps on_deactivate from cancelling them
            // afterwards.
            transformed_.clear();
            if (GlyphCanvas* cursor = inq_toolkit() ? inq_toolkit()->inq_glyph_canvas() : nullptr)
                cursor->mark_selection_stale();
        }
    }
    moving_pin_ = false;
    show_status(e.modifiers);
}

void GlyphPinTool::draw_feedback(GlyphPainter* painter) {
    if (!painter || !free_pin_shown_) return;
    // The pin is kept in canvas coordinates, so no glyph matrix may apply.
    painter->set_matrix_from(nullptr);
    painter->set_grey(0.0);
    draw_cross(painter, pin_);
    // While the pin moves, a grey cross marks the place it came from.
    if (moving_pin_) {
        painter->set_grey(0.5);
        draw_cross(painter, press_point_);
    }
}

GlyphScaleTool::GlyphScaleTool(GlyphToolkit* toolkit) : GlyphPinTool(toolkit) { set_cursor(shared_cursor(3)); }

// The mode follows the keys as they change and is kept in scale_mode_, so apply_step does not read
// Shift or Control from the event. Shift wins when both are held.
void GlyphScaleTool::on_modifiers_changed(GraphicKeyEvent& e) {
    if (!has_pin_glyph()) {
        if (e.modifiers & held_keys::kShift)
            scale_mode_ = kDirectional;
        else if (e.modifiers & held_keys::kControl)
            scale_mode_ = kPreserveArea;
        else
            scale_mode_ = kUniform;
    }
    show_status(e.modifiers);
}

bool GlyphScaleTool::apply_step(const Vector2& pin, const GraphicEvent& e) {
    record_.set_points(press_point(), e.position);
    const Vector2 q = press_point() - pin, r = e.position - pin;
    // A press within 5 units of the pin is too short a base to measure a ratio against.
    if (length2(q) < kNear) return false;
    const double d0 = std::sqrt(length2(q)), d1 = std::sqrt(length2(r));
    bool snapped = false, to_one = false;
    if (!(e.modifiers & held_keys::kRightAlt)) {
        // Near the starting distance the scale snaps to 100%: with d0 = 100, a d1 of 104 gives 16,
        // below 25, while 110 gives a ratio of 1.1.
        if ((d1 - d0) * (d1 - d0) < kNear) {
            snapped = to_one = true;
        } else if (scale_mode_ != kUniform && length2(r) > kNear) {
            const Vector2 axis(q.x / d0, q.y / d0);
            // Splits the pointer offset into parts across and along the line from pin to press
            // point; a small part means the pointer is near that line or the one at right angles
            // to it. For q = (10, 0) and r = (20, 3), across is -3 and along is 20, so this snaps.
            const double across = r.x * axis.y - r.y * axis.x, along = r.x * axis.x + r.y * axis.y;
            snapped = across * across < kNear || along * along < kNear;
        }
    }
    double ratio = to_one ? 1.0 : d1 / d0;
    // Takes rounding noise out, so that a return to the start counts as no change in the tests
    // below.
    if (ratio > 0.999999 && ratio < 1.000001) ratio = 1.0;
    // A pointer on the pin (or off the plane) would collapse the glyphs.
    const bool usable = std::isfinite(ratio) && ratio > 0.0;
    double shown = ratio;
    bool limited = false;
    if (ratio != 1.0) {
        // Limits the figure shown, not the ratio: a ratio of 12 appears as 1000 percent.
        if (shown < 0.1) shown = 0.1, limited = true;
        if (shown > 10.0) shown = 10.0, limited = true;
        if (usable) {
            if (scale_mode_ == kDirectional)
                record_.set_directional_scale(pin);
            else if (scale_mode_ == kPreserveArea)
                record_.set_area_scale(pin);
            else
                record_.set_uniform_scale(pin);
        }
    }
    note_snapped(snapped);
    const char* key = snapped ? "glyph_tools/PercentSnap" : limited ? "glyph_tools/SCALE_LIMIT" : "glyph_tools/Percent";
    show_number(*this, key, shown * 100.0);
    // False makes on_release cancel the drags instead of ending them.
    return ratio != 1.0 && usable;
}

void GlyphScaleTool::show_status(int modifiers) {
    // Indexed by scale_mode_, so the order has to match the values of the modes.
    static const char* const kByMode[] = {"gtools/SCALE", "gtools/DIRECTIONAL_SCALE", "gtools/PRESERVE_VOL_SCALE"};
    show_pin_status(*this, has_pin_glyph(), inq_moving_pin(), button_down(), modifiers,
                    {"glyph_tools/SCALE_NO_SNAP", "glyph_tools/SCALE_PIN", kByMode[scale_mode_]});
}

GlyphRotateTool::GlyphRotateTool(GlyphToolkit* toolkit) : GlyphPinTool(toolkit) { set_cursor(shared_cursor(2)); }

bool GlyphRotateTool::apply_step(const Vector2& pin, const GraphicEvent& e) {
    record_.set_points(press_point(), e.position);
    const Vector2 q = press_point() - pin, r = e.position - pin;
    const double lq = std::sqrt(length2(q));
    // A press exactly on the pin has no direction, so the x axis stands in and the division by
    // zero is avoided.
    const Vector2 axis = lq > 0.0 ? Vector2(q.x / lq, q.y / lq) : Vector2(1.0, 0.0);
    double angle = 0.0;
    bool snapped = false;
    // Closer to the pin than about 5.1 units a small movement would swing the angle widely, so it
    // stays 0.
    if (length2(r) > kTolerance) {
        if (!(e.modifiers & held_keys::kRightAlt)) {
            const double across = r.x * axis.y - r.y * axis.x, along = r.x * axis.x + r.y * axis.y;
            if (across * across < kTolerance) {
                snapped = true;
                // On the line through pin and press point the sign of along tells the same side,
                // 0, from the opposite one, half a turn.
                angle = along >= 0.0 ? 0.0 : kPi;
            } else if (along * along < kTolerance) {
                snapped = true;
                // Counter-clockwise of the axis: its cross product with r is positive.
                angle = (axis.x * r.y - axis.y * r.x) > 0.0 ? kPi / 2.0 : -kPi / 2.0;
            }
        }
        if (!snapped) {
            angle = std::atan2(r.y, r.x) - std::atan2(q.y, q.x);
            // A turn too small to see becomes exactly 0, which the return value reports as no
            // change.
            if (std::fabs(angle) < 1e-6) angle = 0.0;
        }
    }
    note_snapped(snapped);
    show_number(*this, snapped ? "glyph_tools/DegreeSnap" : "glyph_tools/Degree", angle * 180.0 / kPi);
    record_.set_rotate(pin);
    return angle != 0.0;
}

void GlyphRotateTool::show_status(int modifiers) {
    show_pin_status(*this, has_pin_glyph(), inq_moving_pin(), button_down(), modifiers,
                    {"glyph_tools/ROTATE_NO_SNAP", "glyph_tools/ROTATE_PIN", "gtools/ROTATE"});
}

GlyphMirrorTool::GlyphMirrorTool(GlyphToolkit* toolkit) : GlyphPinTool(toolkit) { set_cursor(shared_cursor(1)); }

// There is no snap and no neutral position for a mirror, so a release after a drag ends with the
// glyphs mirrored across the line from the pin to the pointer.
bool GlyphMirrorTool::apply_step(const Vector2& pin, const GraphicEvent& e) {
    record_.set_points(press_point(), e.position);
    record_.set_mirror(pin);
    return true;
}

void GlyphMirrorTool::show_status(int) {
    status_message(inq_free_pin_shown() ? "gtools/MIRROR_EMT" : "gtools/NOTHING_SELECTED");
}
