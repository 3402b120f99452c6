/*
 * Turns colour and opacity profiles into draggable knots and back again. A graph loads a profile
 * as a linked list of knots, the user presses, drags and releases them, and the build methods make
 * breakpoints and regions from the list. Building takes the list as it stands, so it must be in
 * position order, which sort() restores after a move. A knot has a left and a right value, which
 * differ only where the profile jumps. The derived knots run the base handling first and then
 * bring the editor's display up to date.
 */
#include "ProfileKnots.h"

#include <algorithm>
#include <cmath>

namespace {

// Measured in profile position, which runs from 0 to 1.
constexpr double kEndTolerance = 0.00001;
// Two sides closer than this, in every channel, load as one joined value.
constexpr double kSameSide = 0.0001;
// At this distance from the graph or beyond, a dragged knot counts as pulled off.
constexpr double kDragOffPixels = 10;

bool near(const ColourValue& a, const ColourValue& b) {
    return std::fabs(a.red - b.red) < kSameSide && std::fabs(a.green - b.green) < kSameSide &&
           std::fabs(a.blue - b.blue) < kSameSide;
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Breakpoints and regions from knots in position order, each knot giving its
// left and right values through sides.
template <class Region, class Knot, class Sides>
void build_regions(const ProfileKnot* first, Sides sides, std::vector<double>& bp, std::vector<Region>& regions) {
    // The breakpoints run from 0 to 1 and number one more than the regions. Knots at 0.3 and 0.7
    // give 0, 0.3, 0.7, 1 and three regions; the outer two are flat, in the first knot's left and
    // the last knot's right value.
    bp.assign(1, 0.0);
    regions.clear();
    const auto* k1 = static_cast<const Knot*>(first);
    auto [l1, r1] = sides(*k1);
    if (k1->position() != 0.0) {
        bp.push_back(k1->position());
        regions.emplace_back(l1, l1);
    }
    const Knot* prev = k1;
    for (const ProfileKnot* k = first->next(); k != nullptr; k = k->next()) {
        const auto* kj = static_cast<const Knot*>(k);
        bp.push_back(kj->position());
        // A region runs from the right side of one knot to the left side of the next, which is how
        // a split knot makes a jump.
        regions.emplace_back(sides(*prev).second, sides(*kj).first);
        prev = kj;
    }
    if (prev->position() != 1.0) {
        bp.push_back(1.0);
        const auto r = sides(*prev).second;
        regions.emplace_back(r, r);
    }
}

}  // namespace

// Null for a knot without a graph, so callers test it before use.
ProfileEditor* ProfileKnot::editor() const { return graph_ != nullptr ? graph_->editor() : nullptr; }

// Refused while the editor is inactive. The position is kept so that release() can put the knot
// back.
bool ProfileKnot::press() {
    if (editor() != nullptr && !editor()->active()) return false;
    pressed_at_ = position_;
    return true;
}

void ProfileKnot::drag(double x, double y) {
    ProfileEditor* e = editor();
    if (e == nullptr) return;
    double p = clamp01(e->position_at(x));
    const double step = e->snap_step();
    // Snaps to the nearest step: with a step of 0.25, 0.6 becomes 0.5. The second clamp is for
    // steps that do not divide 1: with 0.6, position 1 rounds to 1.2 and is brought back to 1.
    if (step > 0) p = clamp01(std::round(p / step) * step);
    // Only noted here, and worked out afresh on each move, so dragging back near the graph cancels
    // it. Removal waits for release().
    dragged_off_ = e->distance_from_graph(x, y) >= kDragOffPixels;
    set_position(p);
}

bool ProfileKnot::release() {
    if (dragged_off_) {
        // The last knot cannot be pulled off, since a graph without knots builds no profile; it
        // returns to where it was pressed. Otherwise the knot is unlinked but not deleted.
        if (graph_ != nullptr && graph_->count() > 1) {
            graph_->unlink(this);
        } else {
            set_position(pressed_at_);
            dragged_off_ = false;
        }
        return true;
    }
    // The knot may have passed its neighbours while it was dragged.
    if (graph_ != nullptr) graph_->sort();
    // A knot the user made takes its value from the profile at the place it is first dropped.
    // Later drags keep the value it has.
    if (made_by_user_) {
        sync_from_profile();
        made_by_user_ = false;
    }
    return true;
}

// Position changes come through here so that the layout follows them.
void ProfileKnot::set_position(double p) {
    position_ = p;
    layout();
}

bool ProfileKnot::at_end() const {
    return std::fabs(position_) < kEndTolerance || std::fabs(position_ - 1.0) < kEndTolerance;
}

// ---- OpacityKnot ----

void OpacityKnot::set_value(double v) {
    left_ = right_ = v;
    split_ = false;
}

void OpacityKnot::set_values(double l, double r) {
    left_ = l;
    right_ = r;
    split_ = true;
}

// A joined knot has a single value, so the side is ignored and both are set.
void OpacityKnot::set_side_value(double v, bool right_side) {
    if (!split_)
        left_ = right_ = v;
    else if (right_side)
        right_ = v;
    else
        left_ = v;
}

// Splitting leaves both values as they are. Joining keeps the side asked for: 0.2 and 0.8 with
// keep_right become 0.8 on both sides.
void OpacityKnot::toggle_split(bool keep_right) {
    if (split_) {
        set_value(keep_right ? right_ : left_);
    } else {
        split_ = true;
    }
}

// The test matters, because toggling a knot that is already joined would split it.
void OpacityKnot::join(bool keep_right) {
    if (split_) toggle_split(keep_right);
}

void OpacityKnot::drag(double x, double y) {
    ProfileKnot::drag(x, y);
    // Sorting on every move keeps the list fit for building while the drag goes on.
    if (graph() != nullptr) graph()->sort();
    if (ProfileEditor* e = editor()) {
        e->damage_knot(*this);
        e->flush_redraws();
    }
}

bool OpacityKnot::release() {
    // Read before the base call, which clears the flag when it puts a lone knot back.
    const bool off = dragged_off();
    const bool r = ProfileKnot::release();
    if (off) return r;
    if (graph() != nullptr) graph()->sort();
    if (at_end()) split_ = false;
    if (ProfileEditor* e = editor()) e->redraw();
    return r;
}

// Takes the profile's value at the knot's position as a joined value; without an editor or profile
// the knot is unchanged.
void OpacityKnot::sync_from_profile() {
    ProfileEditor* e = editor();
    if (OpacityLProfile* p = e != nullptr ? e->opacity_profile() : nullptr) set_value(p->value_at(position()).opacity);
}

// ---- ColourKnot ----

void ColourKnot::set_colour(const ColourValue& c) {
    left_ = right_ = c;
    split_ = false;
}

void ColourKnot::set_colours(const ColourValue& l, const ColourValue& r) {
    left_ = l;
    right_ = r;
    split_ = true;
}

bool ColourKnot::press() {
    if (!ProfileKnot::press()) return false;
    if (ProfileEditor* e = editor()) {
        e->damage_knot(*this);
        e->flush_redraws();
    }
    return true;
}

void ColourKnot::drag(double x, double y) {
    ProfileKnot::drag(x, y);
    if (ProfileEditor* e = editor()) {
        e->damage_knot(*this);
        e->flush_redraws();
    }
}

// False tells the caller that the knot has left the graph, true that it is still there. Both facts
// are gathered before the base call, which may unlink the knot and so change the count.
bool ColourKnot::release() {
    const bool off = dragged_off();
    ProfileEditor* e = editor();
    const bool alone = graph() == nullptr || graph()->count() <= 1;
    ProfileKnot::release();
    if (off && !alone) {
        if (e != nullptr) e->redraw();
        return false;
    }
    // At either end only one side lies within the profile, so the knot is joined, on its left
    // colour.
    if (at_end()) set_colour(left_);
    if (e != nullptr) e->redraw();
    return true;
}

void ColourKnot::sync_from_profile() {
    ProfileEditor* e = editor();
    if (ColourLProfile* p = e != nullptr ? e->colour_profile() : nullptr) set_colour(p->value_at(position()));
}

// ---- ProfileGraph ----

int ProfileGraph::count() const {
    int n = 0;
    for (ProfileKnot* k = first_; k != nullptr; k = k->next_) ++n;
    return n;
}

// Null is accepted because the add methods pass it when a breakpoint needs no knot. The old links
// are overwritten, so the knot must not be on another list.
void ProfileGraph::append(ProfileKnot* k) {
    if (k == nullptr) return;
    k->graph_ = this;
    k->prev_ = last_;
    k->next_ = nullptr;
    (last_ != nullptr ? last_->next_ : first_) = k;
    last_ = k;
}

// Joins the neighbours, or moves the graph's ends when there is none. The knot itself is not
// deleted.
void ProfileGraph::unlink(ProfileKnot* k) {
    if (k == nullptr || k->graph_ != this) return;
    (k->prev_ != nullptr ? k->prev_->next_ : first_) = k->next_;
    (k->next_ != nullptr ? k->next_->prev_ : last_) = k->prev_;
    k->prev_ = k->next_ = nullptr;
}

void ProfileGraph::delete_all() {
    // Unlinking moves first_ on, which is what ends the loop.
    while (ProfileKnot* k = first_) {
        unlink(k);
        delete k;
    }
}

// Knots at equal positions keep their order, so a knot dragged onto another does not swap places
// with it on each sort. The list is then rebuilt from empty through append().
void ProfileGraph::sort() {
    std::vector<ProfileKnot*> all;
    for (ProfileKnot* k = first_; k != nullptr; k = k->next_) all.push_back(k);
    std::stable_sort(all.begin(), all.end(),
                     [](const ProfileKnot* a, const ProfileKnot* b) { return a->position() < b->position(); });
    first_ = last_ = nullptr;
    for (ProfileKnot* k : all) append(k);
}

// i counts breakpoints, 0 to n for n regions. A flat outer region gets no end knot, since building
// adds it again from the nearest inner knot: three regions with flat outer ones give knots at
// breakpoints 1 and 2 only. A single flat region still gets one knot, at 0.
void ProfileGraph::add_colour_knot(int i, const ColourLProfile& p) {
    const int n = p.count();
    ColourKnot* k = nullptr;
    if (i == 0) {
        if (n == 1 || !p.region_ref(0).flat) {
            k = new ColourKnot(0.0, this, false);
            k->set_colour(p.region_ref(0).start_value());
        }
    } else if (i < n) {
        const ColourValue l = p.region_ref(i - 1).end_value(), r = p.region_ref(i).start_value();
        k = new ColourKnot(p.breakpoint(i), this, false);
        // Nearly equal sides load as a joined knot, so that small rounding differences do not show
        // as a split.
        if (near(l, r))
            k->set_colour(l);
        else
            k->set_colours(l, r);
    } else if (i == n && !p.region_ref(n - 1).flat) {
        k = new ColourKnot(1.0, this, false);
        k->set_colour(p.region_ref(n - 1).end_value());
    }
    append(k);
}

// Follows the same rules as for colour, with each opacity first clamped to 0 to 1.
void ProfileGraph::add_opacity_knot(int i, const OpacityLProfile& p) {
    const int n = p.count();
    OpacityKnot* k = nullptr;
    if (i == 0) {
        if (n == 1 || !p.region_ref(0).flat) {
            k = new OpacityKnot(0.0, this, false);
            k->set_value(clamp01(p.region_ref(0).start_value().opacity));
        }
    } else if (i < n) {
        const double l = clamp01(p.region_ref(i - 1).end_value().opacity);
        const double r = clamp01(p.region_ref(i).start_value().opacity);
        k = new OpacityKnot(p.breakpoint(i), this, false);
        if (std::fabs(l - r) < kSameSide)
            k->set_value(l);
        else
            k->set_values(l, r);
    } else if (i == n && !p.region_ref(n - 1).flat) {
        k = new OpacityKnot(1.0, this, false);
        k->set_value(clamp01(p.region_ref(n - 1).end_value().opacity));
    }
    append(k);
}

// Knots are added behind those already in the graph, so loading afresh needs delete_all() first.
// An empty profile adds nothing.
void ProfileGraph::load_colour_profile(const ColourLProfile& p) {
    for (int i = 0; i <= p.count() && p.count() > 0; ++i) add_colour_knot(i, p);
}

void ProfileGraph::load_opacity_profile(const OpacityLProfile& p) {
    for (int i = 0; i <= p.count() && p.count() > 0; ++i) add_opacity_knot(i, p);
}

// False, with target untouched, when there are no knots. The list must hold colour knots only, as
// they are cast without a check.
bool ProfileGraph::build_colour_profile(ColourLProfile& target) const {
    if (first_ == nullptr) return false;
    std::vector<double> bp;
    std::vector<ColourRegion> regions;
    build_regions<ColourRegion, ColourKnot>(
        first_, [](const ColourKnot& k) { return std::make_pair(k.left_colour(), k.right_colour()); }, bp, regions);
    target = ColourLProfile(static_cast<int>(regions.size()), bp.data(), regions.data());
    return true;
}

bool ProfileGraph::build_opacity_profile(OpacityLProfile& target) const {
    if (first_ == nullptr) return false;
    std::vector<double> bp;
    std::vector<OpacityRegion> regions;
    build_regions<OpacityRegion, OpacityKnot>(
        first_,
        [](const OpacityKnot& k) { return std::make_pair(OpacityValue(k.left()), OpacityValue(k.right())); }, bp,
        regions);
    target = OpacityLProfile(static_cast<int>(regions.size()), bp.data(), regions.data());
    return true;
}
