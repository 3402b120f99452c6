/*
 * Edits a move column in terms of x and y, whatever tracks its mode uses to store the position.
 * set_move turns a pair of positions into one change per stored value, and move_to supplies the
 * column's current position as the old one. apply_mode samples the old column at its key frames,
 * fills a new set of tracks and swaps the sets through one undoable change. Keys and swaps are
 * made under an evaluation hold, and the views are refreshed afterwards.
 */
#include "MoveColumnView.h"

#include <cmath>
#include <memory>
#include <vector>

#include "AlertHandler.h"
#include "ColumnEditUndo.h"
#include "EvaluationLock.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "MoveColumn.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericKeyEditChange.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "XSheetViewRegistry.h"

namespace {

// Registers both view factories during static initialisation, under the class names of the columns
// they serve.
[[maybe_unused]] const bool move_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new MoveColumnView(s, parent);
    }), "MoveColumn");
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new PathSubColumnView(s, parent);
    }), "PathSubColumn");
    return true;
}();

constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

// The angle is scaled from radians to degrees, the unit in which the direction track is written.
double direction_of(const Vector2& v) { return angle_of(v.y, v.x) * kDegreesPerRadian; }
// The length of the vector: (3, 4) gives 5.
double distance_of(const Vector2& v) { return std::hypot(v.x, v.y); }

}  // namespace

MoveColumn* MoveColumnView::move_column() const { return dynamic_cast<MoveColumn*>(subcolumn_); }

void MoveColumnView::draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    ColumnView::draw_grid(p, mode, offset);
    const double x = origin_.x + (offset != nullptr ? offset->x : 0.0);
    // The rule lies two rows short of the full header height: with 4 header rows of 16 units it is
    // drawn 32 below origin_.y.
    const double y = origin_.y - (inq_header_rows() - 2) * inq_row_height();
    const QORRectangle c = clip_of(p);
    // Skip the fill when the rule lies wholly outside the clip rectangle.
    if (x + inq_width() < c.min_x() || x > c.max_x() || y < c.min_y() || y > c.max_y()) return;
    p.set_colour(0.23, 0.23, 0.38);
    p.fill_rectangle(x, y, inq_width(), 1.0);
}

XSNodeColumnUI* MoveColumnView::inq_column_ui() { return nullptr; }

// Moves the position at a frame by recording old and new values for each track of the current
// mode. Without commit the new values are applied but no undo record is kept, so a caller can
// preview a move and commit it later with the original old position.
bool MoveColumnView::set_move(int frame, const Vector2& old_position, const Vector2& new_position, bool commit) {
    MoveColumn* column = move_column();
    XSheet* sheet = inq_xsheet();
    if (column == nullptr) return false;
    std::vector<std::unique_ptr<NumericKeyEditChange>> records;
    {
        EvaluationLockHold hold;
        // The key of the track at the frame, made there when none starts at it.
        auto key_of = [&](int id) -> NumericKeyCell* {
            SubColumn* track = column->find_sub_column(id);
            SubColumnView* view = SubColumnView::view_of(track);
            if (view == nullptr) return nullptr;
            // find_key may return an earlier key that runs over the frame, so the start frame is
            // checked after the key has been ensured.
            view->ensure_key(frame);
            KeyCell* key = track->find_key(frame);
            return key != nullptr && key->frame() == frame ? dynamic_cast<NumericKeyCell*>(key) : nullptr;
        };
        auto record = [&](NumericKeyCell* key, double from, double to, int component) {
            // A track that yields no key is left out, so in the separate and polar modes the other
            // track can still change.
            if (key != nullptr) records.push_back(std::make_unique<NumericKeyEditChange>(key, from, to, component));
        };
        switch (column->mode()) {
            case MoveColumn::kCombined: {
                NumericKeyCell* key = key_of(MoveColumn::kXYId);
                record(key, old_position.x, new_position.x, 0);
                record(key, old_position.y, new_position.y, 1);
                break;
            }
            case MoveColumn::kSeparate:
                record(key_of(MoveColumn::kXId), old_position.x, new_position.x, 0);
                record(key_of(MoveColumn::kYId), old_position.y, new_position.y, 0);
                break;
            case MoveColumn::kPolar:
                // Moving from (3, 4) to (6, 8) records distance 5 to 10, and a direction whose old
                // and new values are the same.
                record(key_of(MoveColumn::kDistanceId), distance_of(old_position), distance_of(new_position), 0);
                record(key_of(MoveColumn::kDirectionId), direction_of(old_position), direction_of(new_position), 0);
                break;
            default:
                // A path column has no x and y keys to edit here, so it is refused before any key
                // is made.
                return false;
        }
        // Values are applied only after all the keys exist and all the records are built.
        for (auto& r : records) r->toggle();
    }
    if (commit && sheet != nullptr) {
        // release() hands each record to the sheet but leaves its empty slot in the vector, so the
        // test of records at the end still tells whether anything was edited.
        for (auto& r : records) sheet->add_change(r.release());
        sheet->commit_changes(QORMessage("xsheet/UndoMove"));
    }
    relayout_upwards();
    refresh();
    return !records.empty();
}

bool MoveColumnView::move_to(int frame, const Vector2& new_position, bool commit) {
    MoveColumn* column = move_column();
    // The old position is read before set_move makes a key or changes a value.
    return column != nullptr && set_move(frame, column->position(frame), new_position, commit);
}

bool MoveColumnView::apply_mode(int m) {
    MoveColumn* column = move_column();
    XSheet* sheet = inq_xsheet();
    // Asking for the current mode does nothing, and numbers outside 0 to 3, such as the -1 from
    // mode_of_radio, are refused.
    if (column == nullptr || sheet == nullptr || m == column->mode() || m < 0 || m > 3) return false;
    // The keys of the column: one per frame that starts a key in any track.
    std::vector<KeyCell*> keys;
    std::vector<SubColumn*> outgoing;
    for (QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next()) {
        auto* track = static_cast<SubColumn*>(l->object());
        outgoing.push_back(track);
        for (BaseCell* c = track->keys().head(); c != nullptr; c = c->next()) {
            auto* key = static_cast<KeyCell*>(c);
            bool seen = false;
            // The first track with a key at a frame supplies it. With x keys at 1 and 20 and y
            // keys at 1 and 10, the list is 1, 20, 10: one entry per frame, not sorted.
            for (KeyCell* k : keys) seen = seen || k->frame() == key->frame();
            if (!seen) keys.push_back(key);
        }
    }
    // The question is asked only when there are keys to convert. Any answer but 1 leaves before
    // new tracks are made, so cancelling changes nothing.
    if (!keys.empty() && alert_choice3(QORMessage("xsheet/DamageContinue"), QORMessage("base/Alert"),
                                       QORMessage("base/OK"), QORMessage("base/Cancel")) != 1)
        return false;
    std::vector<SubColumn*> incoming = MoveColumn::new_tracks(m);
    // No keys are carried over into path mode; its tracks go into the change as new_tracks made
    // them.
    if (m != MoveColumn::kPath) {
        for (SubColumn* track : incoming) {
            track->adopt_frame_count(sheet->frame_count());
            auto* numeric = dynamic_cast<NumericSubColumn*>(track);
            for (KeyCell* old : keys) {
                const int f = old->frame();
                if (numeric == nullptr || !track->can_add_key(f)) continue;
                // The column still has its old tracks and mode here, so position() gives the old
                // motion. The new tracks are not swapped in until the change is toggled.
                const Vector2 at = column->position(f);
                KeyCell* key = track->make_key_at(f);
                auto* data = key != nullptr ? dynamic_cast<BaseNumericCellData*>(key->data()) : nullptr;
                if (data == nullptr) continue;
                switch (track->id()) {
                    case MoveColumn::kXYId:
                        data->set_component(0, at.x);
                        data->set_component(1, at.y);
                        break;
                    case MoveColumn::kXId: data->set_component(0, at.x); break;
                    case MoveColumn::kYId: data->set_component(0, at.y); break;
                    case MoveColumn::kDirectionId: data->set_component(0, direction_of(at)); break;
                    case MoveColumn::kDistanceId: data->set_component(0, distance_of(at)); break;
                    default: break;
                }
                // Timing comes from the key chosen for this frame; where several old tracks had a
                // key there, that is the first track's.
                key->copy_timing(*old);
            }
        }
    }
    // The change gets both sets of tracks and both modes, so it can go either way. mode() has to
    // be read here, before the toggle, while it still gives the old mode.
    auto* change = new ReplaceSubColumnsUndo(outgoing, incoming, m, column->mode(), column, true,
                                             [](Column* c, int mode) {
                                                 if (auto* move = dynamic_cast<MoveColumn*>(c)) move->set_mode_value(mode);
                                             });
    {
        EvaluationLockHold hold;
        // The swap is carried out by the change itself, so doing it the first time and redoing it
        // take the same route.
        change->toggle();
    }
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoChangePathMode"));
    refresh();
    return true;
}

PathSubColumnView::~PathSubColumnView() = default;
