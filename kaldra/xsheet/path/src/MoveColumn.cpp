/*
 * Builds and swaps the tracks that hold a position, reads the position back from them, and saves
 * and restores their display settings. The mode decides which tracks exist, and a table gives
 * their kind, name and id for each mode. The rest finds tracks by id, so mode and track ids must
 * change together. Changing the mode discards the old tracks with their keys. Settings are matched
 * to tracks by place in the list, so the mode has to be applied before them.
 */
#include "MoveColumn.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "NumberedList.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(MoveColumn, "Column", 81)
QOR_DEFINE_CLASS(MoveSubColPrefs, "SubColPrefs", -1)

namespace {

constexpr double kPi = 3.141592653589793;
// One over 180: an angle in degrees times kPi and this gives radians, so 90 becomes about 1.5708.
constexpr double kDegree = 0.005555555555555556;

// One row of the table. make is a plain function pointer, so the lambdas that fill it must not
// capture anything.
struct TrackKind {
    SubColumn* (*make)();
    const char* name;
    int id;
};

// The tracks of each mode, in order.
std::vector<TrackKind> tracks_of_mode(int m) {
    switch (m) {
        case MoveColumn::kPath:
            return {{[]() -> SubColumn* { return new PathSubColumn; }, "PATH", MoveColumn::kPathId}};
        case MoveColumn::kCombined:
            return {{[]() -> SubColumn* { return new NumericTSubColumn; }, "E/W - N/S", MoveColumn::kXYId}};
        case MoveColumn::kSeparate:
            return {{[]() -> SubColumn* { return new NumericXSubColumn; }, "E/W", MoveColumn::kXId},
                    {[]() -> SubColumn* { return new NumericYSubColumn; }, "N/S", MoveColumn::kYId}};
        case MoveColumn::kPolar:
            return {{[]() -> SubColumn* { return new AngleSubColumn; }, "Direction", MoveColumn::kDirectionId},
                    {[]() -> SubColumn* { return new NumericSubColumn(1); }, "Distance", MoveColumn::kDistanceId}};
        // An unknown mode has no tracks. A column set to one ends up empty, and its position is
        // (0, 0).
        default:
            return {};
    }
}

}  // namespace

// Reads the mode after the base part, as storer writes it. If the base part failed, the mode stays
// kSeparate.
MoveColumn::MoveColumn(QORIStream& in) : Column(in) {
    if (in.error() != 0) return;
    in >> mode_;
}

MoveColumn::~MoveColumn() = default;

void MoveColumn::storer(QOROStream& out) const {
    Column::storer(out);
    out << mode_;
}

// Takes all tracks off the column and deletes them, except the two to keep, which are only
// detached and left to the caller. The pointers are copied first because removing a track changes
// the list being walked.
void MoveColumn::delete_tracks(const SubColumn* keep_a, const SubColumn* keep_b) {
    std::vector<SubColumn*> old;
    for (const QORLinkOb* l = tracks().head(); l; l = l->next()) old.push_back(static_cast<SubColumn*>(l->object()));
    for (SubColumn* s : old) {
        remove_sub_column(s);
        if (s == keep_a || s == keep_b) continue;
        s->destroying();
        delete s;
    }
}

// The caller owns the tracks returned. An unknown mode gives an empty list.
std::vector<SubColumn*> MoveColumn::new_tracks(int m) {
    std::vector<SubColumn*> out;
    for (const TrackKind& kind : tracks_of_mode(m)) {
        SubColumn* s = kind.make();
        s->make_header_cells();
        s->set_name(QORString(kind.name));
        s->set_id(kind.id);
        out.push_back(s);
    }
    return out;
}

// Adds each track after the one before it, which keeps the table's order. It does not clear old
// tracks, so callers run delete_tracks first; otherwise ids could occur twice.
void MoveColumn::build_tracks(int m) {
    mode_ = m;
    SubColumn* previous = nullptr;
    for (SubColumn* s : new_tracks(m)) {
        add_sub_column(s, previous);
        previous = s;
    }
}

void MoveColumn::set_mode(int m) {
    // Leaves the tracks and their keys alone when the mode stays the same. A new column is already
    // in kSeparate but has no tracks, so asking for kSeparate builds none; make_header_cells does
    // that.
    if (m == mode_) return;
    delete_tracks();
    build_tracks(m);
}

// Starts over with empty horizontal and vertical tracks, whatever the mode was before; existing
// keys are lost.
void MoveColumn::make_header_cells() {
    Column::make_header_cells();
    delete_tracks();
    build_tracks(kSeparate);
}

void MoveColumn::adopt(SubColumn* x, SubColumn* y) {
    // x and y may already be tracks of this column, so they are detached but not deleted with the
    // rest.
    delete_tracks(x, y);
    if (x == nullptr) return;
    if (y != nullptr) {
        x->set_id(kXId);
        add_sub_column(x, nullptr);
        y->set_id(kYId);
        add_sub_column(y, x);
        mode_ = kSeparate;
        return;
    }
    auto* numeric = dynamic_cast<NumericSubColumn*>(x);
    // Goes by the class of the policy and not of the track, so a plain numeric track with a path
    // policy counts as a path too.
    const bool path = numeric && numeric->policy() &&
                      numeric->policy()->class_descriptor()->is_derived_from("PathNumericColumnPolicy");
    if (path) {
        // The path needs a PathSubColumn, so the track is copied into one and the original
        // deleted. The caller's pointer x is not valid after this, unlike in the other cases,
        // where x itself joins the column.
        auto* track = new PathSubColumn(*numeric);
        track->set_id(kPathId);
        add_sub_column(track, nullptr);
        mode_ = kPath;
        delete x;
        return;
    }
    x->set_id(kXYId);
    add_sub_column(x, nullptr);
    mode_ = kCombined;
}

Vector2 MoveColumn::position(int frame) {
    // Gives null both for a missing track and for one that is not numeric, so the cases below
    // treat the two alike.
    auto track = [this](int id) { return dynamic_cast<NumericSubColumn*>(find_sub_column(id)); };
    auto pair = [frame](NumericSubColumn* t) {
        return t ? Vector2(t->value(0, frame), t->value(1, frame)) : Vector2(0.0, 0.0);
    };
    switch (mode_) {
        case kPath:
            return pair(track(kPathId));
        case kCombined:
            return pair(track(kXYId));
        case kSeparate: {
            NumericSubColumn* x = track(kXId);
            NumericSubColumn* y = track(kYId);
            // Each missing track counts 0 on its own: with only the horizontal one at 12 the
            // result is (12, 0). The polar case needs both tracks and otherwise gives (0, 0).
            return Vector2(x ? x->value(0, frame) : 0.0, y ? y->value(0, frame) : 0.0);
        }
        case kPolar: {
            NumericSubColumn* direction = track(kDirectionId);
            NumericSubColumn* distance = track(kDistanceId);
            if (direction == nullptr || distance == nullptr) return Vector2(0.0, 0.0);
            // The direction is in degrees, measured from the x axis towards y. Direction 90 and
            // distance 10 give (0, 10), up to rounding.
            const double a = direction->value(0, frame) * kPi * kDegree;
            const double d = distance->value(0, frame);
            return Vector2(d * std::cos(a), d * std::sin(a));
        }
        default:
            return Vector2(0.0, 0.0);
    }
}

SubColPrefs* MoveColumn::make_prefs() const {
    auto* p = new MoveSubColPrefs;
    p->mode = mode();
    int i = 0;
    // Numbers the settings by place from 0, the same count apply_prefs uses to find them again.
    for (const QORLinkOb* l = tracks().head(); l; l = l->next(), ++i)
        p->add_track_prefs(static_cast<SubColumn*>(l->object())->make_prefs(), i);
    return p;
}

void MoveColumn::apply_prefs(const SubColPrefs& prefs) {
    const auto* p = dynamic_cast<const MoveSubColPrefs*>(&prefs);
    if (p == nullptr) return;
    // Must come first, as it may replace the tracks. Only then do the places in the list match the
    // stored settings; a different mode empties the column of its keys.
    set_mode(p->mode);
    int i = 0;
    for (const QORLinkOb* l = tracks().head(); l; l = l->next(), ++i)
        if (const SubColPrefs* t = p->track_prefs(i)) static_cast<SubColumn*>(l->object())->apply_prefs(*t);
}

MoveSubColPrefs::MoveSubColPrefs() : track_prefs_(new NumberedList) {}

// Reads the mode and then the list, in the order storer writes them. Whatever goes wrong, it ends
// with a list that is not null, because the other methods use it without checking.
MoveSubColPrefs::MoveSubColPrefs(QORIStream& in) : SubColPrefs(in) {
    if (in.error() == 0) in >> mode;
    QORObject* ob = in.error() == 0 ? in.read_object(NumberedList::descriptor()) : nullptr;
    if (ob != nullptr) {
        auto* list = dynamic_cast<NumberedList*>(ob);
        // A back reference names an object already read from the stream, which something else may
        // own, so it is refused but not deleted.
        if (list == nullptr || in.last_read_was_back_reference()) {
            if (!in.last_read_was_back_reference()) delete ob;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        } else {
            track_prefs_ = list;
        }
    }
    if (track_prefs_ == nullptr) track_prefs_ = new NumberedList;
    // Only settings objects, each once, and never this one, are kept.
    bool sound = in.error() == 0;
    std::vector<QORObject*> seen;
    for (const QORLinkOb* l = track_prefs_->list().head(); l && sound; l = l->next()) {
        QORObject* item = l->object();
        if (item == nullptr) continue;
        const bool repeated = std::find(seen.begin(), seen.end(), item) != seen.end();
        // The destructor deletes each item, so a repeated one would be deleted twice, and this
        // object in its own list would delete itself.
        if (item == this || repeated || dynamic_cast<SubColPrefs*>(item) == nullptr) sound = false;
        seen.push_back(item);
    }
    if (!sound) {
        // What a damaged list holds cannot be told apart from what others own.
        delete track_prefs_;
        track_prefs_ = new NumberedList;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
}

MoveSubColPrefs::~MoveSubColPrefs() {
    // The items go first, as they are found through the list, which does not delete them itself.
    delete_items();
    delete track_prefs_;
}

void MoveSubColPrefs::delete_items() {
    for (const QORLinkOb* l = track_prefs_->list().head(); l; l = l->next()) delete l->object();
}

void MoveSubColPrefs::storer(QOROStream& out) const {
    SubColPrefs::storer(out);
    // The cast makes the list go out as an object, which read_object can read back, and not as a
    // bare pointer.
    out << mode << static_cast<const QORObject*>(track_prefs_);
}

void MoveSubColPrefs::add_track_prefs(SubColPrefs* prefs, int i) {
    // A track without settings leaves its number unused, and track_prefs then gives null for it,
    // which apply_prefs skips.
    if (prefs == nullptr) return;
    track_prefs_->add(prefs, i);
}

const SubColPrefs* MoveSubColPrefs::track_prefs(int i) const {
    return dynamic_cast<const SubColPrefs*>(track_prefs_->find(i));
}

// Calls itself with the tracks of a move column. In kSeparate the vertical track is keyed only if
// the horizontal one took its key. A missing track arrives as null, fails the numeric cast and
// gives false.
bool key_position(SubColumn* track, int frame, double x, double y) {
    if (auto* move = dynamic_cast<MoveColumn*>(track)) {
        if (move->mode() == MoveColumn::kSeparate)
            return key_position(move->find_sub_column(MoveColumn::kXId), frame, x) &&
                   key_position(move->find_sub_column(MoveColumn::kYId), frame, y);
        return key_position(
            move->find_sub_column(move->mode() == MoveColumn::kPath ? MoveColumn::kPathId : MoveColumn::kXYId), frame,
            x, y);
    }
    auto* t = dynamic_cast<NumericSubColumn*>(track);
    if (t == nullptr) return false;
    auto* k = static_cast<NumericKeyCell*>(t->new_key());
    if (k == nullptr) return false;
    k->set_data(k->make_data());
    t->insert_key_cell(k, frame);
    // Fetches the data from the key again after the insertion, so the values go into what the key
    // holds at its frame.
    auto* d = static_cast<BaseNumericCellData*>(k->data());
    d->set_component(0, x);
    // A track of one component has no second value to set, so y is dropped there.
    if (t->components() > 1) d->set_component(1, y);
    return true;
}
