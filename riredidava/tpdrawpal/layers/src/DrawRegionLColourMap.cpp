/*
 * Keeps a table of numbered regions, each with a 16-bit colour, a bounding rectangle and a set of
 * linked region numbers, and answers queries by number, colour or area. Entries hang in chains off
 * buckets_, picked by number modulo kBuckets. insert, recolour, remove and renumber keep count_
 * and unpainted_count_ in step with the chains, where colour 0 counts as unpainted. next_region_
 * stays above the numbers in use: add_new hands it out and storer sizes its output by it. Edits
 * that take a ChangeRecorder also report a change object to it; loading, clear and renumber do
 * not.
 */
#include "DrawRegionLColourMap.h"

#include <algorithm>
#include <cmath>

#include "ChangeRecorder.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CodeIntArray.h"
#include "ColourIndexSet.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RegionMapChanges.h"
#include "RegionNumberSet.h"
#include "RegionRenumbering.h"

QOR_DEFINE_CLASS(DrawRegionLColourMap, "QORObject", 98)

namespace {
constexpr int kAbsent = 0xffff;  // -1 as a 16-bit colour
}

DrawRegionLColourMap::DrawRegionLColourMap(int) {}

// insert leaves next_region_ alone, so it is copied separately; this keeps gaps at the end of the
// numbering. The two counters are rebuilt by the inserts.
DrawRegionLColourMap::DrawRegionLColourMap(const DrawRegionLColourMap& other)
    : QORObject(other), next_region_(other.next_region_) {
    other.each([&](const Entry& e) { insert(e.number, e.colour, e.bounds, e.links); });
}

DrawRegionLColourMap::DrawRegionLColourMap(QORIStream& in) : QORObject(in) {
    // From version 98 the stream holds an array of colours indexed by region number, then one link
    // set per number. Bounds are not in this layout, so regions start with a default rectangle.
    if (in.version() >= 98) {
        int n = 0;
        std::unique_ptr<std::uint16_t[]> colours = code_int_array_read(in, &n);
        if (!colours || n < 0 || n > kFull) {
            collection_read_error(in);
            return;
        }
        build_from_colours(colours.get(), n, -1);
        for (int i = 0; i < n; ++i) {
            // A set is stored even for a number without a region. It must still be read to keep
            // the stream in step, and is then dropped.
            RegionSet links(in);
            if (in.error() != 0) {
                clear();
                return;
            }
            if (Entry* e = find(i)) e->links = links;
        }
        return;
    }
    // The older layout is a slot count followed by one record per slot, each carrying its own
    // region number.
    int n = 0;
    in >> n;
    if (in.error() != 0 || n < 0 || n > kFull) {
        collection_read_error(in);
        return;
    }
    // Set from the slot count first, so empty slots at the end still count as used numbers.
    // add_numbered raises it if a record holds a higher number: 3 slots with a region 5 give 6.
    next_region_ = n;
    const bool has_links = in.version() >= 72;
    for (int i = 0; i < n; ++i) {
        int number = 0;
        in >> number;
        if (in.error() != 0) break;
        // An empty slot is just the -1, with no colour, bounds or links after it.
        if (number == -1) continue;
        int colour = 0;
        in >> colour;
        IntRect bounds(in);
        RegionSet links;
        if (has_links) links = RegionSet(in);
        if (in.error() != 0) break;
        if (number < 0 || number >= kFull) {
            collection_read_error(in);
            break;
        }
        add_numbered(number, bounds, colour, links);
    }
    // A failed read leaves an empty map rather than a partly filled one.
    if (in.error() != 0) clear();
}

DrawRegionLColourMap::~DrawRegionLColourMap() { clear(); }

void DrawRegionLColourMap::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.note_version(98);
    // Numbers without a region keep the absent mark. Regions 0 and 2 with colours 5 and 7 and
    // next_region_ at 3 give 5, 0xffff, 7, then three link sets with the middle one empty. Colour
    // 0xffff therefore cannot stand for a real region in a stream.
    std::vector<std::uint16_t> colours(static_cast<std::size_t>(next_region_), kAbsent);
    each([&](const Entry& e) { colours[e.number] = e.colour; });
    code_int_array_store(colours.data(), next_region_, out);
    const RegionSet none;
    for (int i = 0; i < next_region_; ++i) {
        const Entry* e = find(i);
        out.store(e ? e->links : none);
    }
}

DrawRegionLColourMap::Entry* DrawRegionLColourMap::find(int number) const {
    if (number < 0 || number > 0xffff) return nullptr;
    for (Entry* e = buckets_[number % kBuckets]; e; e = e->next)
        if (e->number == number) return e;
    return nullptr;
}

// Does not look for a duplicate or adjust next_region_; callers must ensure that the number is
// free and below next_region_ once they are done. The new entry goes to the head of its chain.
DrawRegionLColourMap::Entry* DrawRegionLColourMap::insert(int number, int colour, const IntRect& bounds,
                                                          const RegionSet& links) {
    const auto n = static_cast<std::uint16_t>(number);
    auto* e = new Entry{n, static_cast<std::uint16_t>(colour), bounds, links, buckets_[n % kBuckets]};
    buckets_[n % kBuckets] = e;
    ++count_;
    if (e->colour == 0) ++unpainted_count_;
    return e;
}

// Changes of colour on a live entry go through here, because writing the field directly would
// leave unpainted_count_ wrong.
void DrawRegionLColourMap::recolour(Entry* e, int colour) {
    const auto c = static_cast<std::uint16_t>(colour);
    if (e->colour == 0) --unpainted_count_;
    if (c == 0) ++unpainted_count_;
    e->colour = c;
}

// Replaces the whole content with regions 0 to n - 1, n being clamped to the range 0 to kFull.
// With no colour array each region gets default_colour; a colour of 0xffff, or -1 before the cast,
// leaves a gap in the numbering.
void DrawRegionLColourMap::build_from_colours(const std::uint16_t* colours, int n, int default_colour) {
    clear();
    next_region_ = std::max(0, std::min(n, kFull));
    for (int i = 0; i < next_region_; ++i) {
        const int c = colours ? colours[i] : default_colour;
        if (static_cast<std::uint16_t>(c) == kAbsent) continue;
        insert(i, c, IntRect(), RegionSet());
    }
}

bool DrawRegionLColourMap::exists(int number) const { return find(number) != nullptr; }

// A missing region reports colour 1, not 0, so it is not mistaken for an unpainted one.
int DrawRegionLColourMap::colour_of(int number) const {
    const Entry* e = find(number);
    return e ? e->colour : 1;
}

IntRect DrawRegionLColourMap::bounds_of(int number) const {
    const Entry* e = find(number);
    return e ? e->bounds : IntRect();
}

// The reference points into the entry, so it must not be kept past a removal, a clear or a
// renumber. Missing regions share one empty set that is never freed.
const RegionSet& DrawRegionLColourMap::links_of(int number) const {
    static const RegionSet* none = new RegionSet;
    const Entry* e = find(number);
    return e ? e->links : *none;
}

DrawRegionLColourMap::Region DrawRegionLColourMap::get(int number) const {
    Region r;
    if (const Entry* e = find(number)) {
        r.colour = e->colour;
        r.bounds = e->bounds;
        r.links = e->links;
    }
    return r;
}

std::unique_ptr<ColourIndexSet> DrawRegionLColourMap::colours_used() const {
    auto s = std::make_unique<ColourIndexSet>();
    each([&](const Entry& e) {
        if (!s->contains(e.colour)) s->add(e.colour, 0);
    });
    return s;
}

IntRect DrawRegionLColourMap::bounds_of_colour(int colour) const {
    IntRect u;
    bool any = false;
    for (int i = 0; i < next_region_; ++i) {
        const Entry* e = find(i);
        if (!e || e->colour != static_cast<std::uint16_t>(colour) || e->bounds.is_empty()) continue;
        // The first real rectangle replaces the default one instead of being united with it, so
        // the default cannot stretch the result.
        u = any ? u.united(e->bounds) : e->bounds;
        any = true;
    }
    return u;
}

IntRect DrawRegionLColourMap::bounds_of_set(const RegionNumberSet& set) const {
    IntRect u;
    bool any = false;
    for (RegionNumberSet::Iterator it(set); it.valid(); it.next()) {
        const Entry* e = find(it.number());
        if (!e || e->bounds.is_empty()) continue;
        u = any ? u.united(e->bounds) : e->bounds;
        any = true;
    }
    return u;
}

// Each region's rectangle is inflated by the value selected for its colour times factor, rounded
// up: a factor of 1.5 and a value of 3 give 4.5, so 5. A factor that is zero, negative or NaN
// gives the default rectangle.
IntRect DrawRegionLColourMap::bounds_of_selection(const ColourIndexSet& selection, double factor) const {
    IntRect u;
    if (!(factor > 0.0)) return u;
    bool any = false;
    for (int i = 0; i < next_region_; ++i) {
        const Entry* e = find(i);
        if (!e || !selection.contains(e->colour) || e->bounds.is_empty()) continue;
        IntRect b = e->bounds;
        const double grow = std::ceil(factor * selection.inq_value(e->colour));
        // The limits keep the conversion to int in range. Growth outside them is skipped, not
        // clamped, and the plain bounds are used.
        if (grow > 0.0 && grow < 1e6) b.inflate(static_cast<int>(grow));
        u = any ? u.united(b) : b;
        any = true;
    }
    return u;
}

std::unique_ptr<RegionNumberSet> DrawRegionLColourMap::regions_inside(const IntRect& r) const {
    auto s = std::make_unique<RegionNumberSet>();
    each([&](const Entry& e) {
        if (!e.bounds.is_empty() && r.contains_rect(e.bounds)) s->add(e.number);
    });
    return s;
}

// Exact complement of regions_inside: a region with empty bounds lands here, so each region is in
// one of the two results.
std::unique_ptr<RegionNumberSet> DrawRegionLColourMap::regions_not_inside(const IntRect& r) const {
    auto s = std::make_unique<RegionNumberSet>();
    each([&](const Entry& e) {
        if (e.bounds.is_empty() || !r.contains_rect(e.bounds)) s->add(e.number);
    });
    return s;
}

std::unique_ptr<RegionNumberSet> DrawRegionLColourMap::regions_overlapping(const IntRect& r) const {
    auto s = std::make_unique<RegionNumberSet>();
    each([&](const Entry& e) {
        if (e.bounds.overlaps(r)) s->add(e.number);
    });
    return s;
}

// The colour is cut to 16 bits before comparing, as it was when stored, so -1 matches 0xffff.
std::unique_ptr<RegionNumberSet> DrawRegionLColourMap::regions_overlapping_with_colour(int colour, const IntRect& r) const {
    auto s = std::make_unique<RegionNumberSet>();
    each([&](const Entry& e) {
        if (e.colour == static_cast<std::uint16_t>(colour) && e.bounds.overlaps(r)) s->add(e.number);
    });
    return s;
}

std::unique_ptr<ColourIndexSet> DrawRegionLColourMap::colours_overlapping(const IntRect& r) const {
    auto s = std::make_unique<ColourIndexSet>();
    each([&](const Entry& e) {
        if (e.bounds.overlaps(r) && !s->contains(e.colour)) s->add(e.colour, 0);
    });
    return s;
}

// Adds to what the caller's set already holds; numbers without a region are skipped.
void DrawRegionLColourMap::union_links(const std::vector<int>& numbers, RegionSet& into) const {
    for (int n : numbers)
        if (const Entry* e = find(n)) into.add_all(e->links);
}

std::unique_ptr<RegionNumberSet> DrawRegionLColourMap::union_links_of_set(const RegionNumberSet& set) const {
    auto s = std::make_unique<RegionNumberSet>();
    for (RegionNumberSet::Iterator it(set); it.valid(); it.next())
        if (const Entry* e = find(it.number())) s->add_all(e->links);
    return s;
}

std::vector<int> DrawRegionLColourMap::numbers() const {
    std::vector<int> out;
    each([&](const Entry& e) { out.push_back(e.number); });
    return out;
}

// Takes the next number without filling gaps left by removed regions. Once kFull is reached it
// returns -1 and adds nothing, so callers must check the result.
int DrawRegionLColourMap::add_new(const IntRect& bounds, int colour, const RegionSet& links, ChangeRecorder* recorder) {
    if (next_region_ >= kFull) return -1;
    const int number = next_region_++;
    insert(number, colour, bounds, links);
    // The change copies the region through get, so the entry has to be in the table by now. The
    // last argument is false for an addition and true for a removal.
    if (recorder) recorder->add_change(new RegionPresenceChange(*this, number, get(number), false));
    return number;
}

int DrawRegionLColourMap::add_new(const IntRect& bounds, int colour, ChangeRecorder* recorder) {
    return add_new(bounds, colour, RegionSet(), recorder);
}

// An out-of-range number or one already in use is ignored without notice, so the first entry wins.
// Adding 9 while next_region_ is 4 moves it to 10 and leaves 4 to 8 as gaps.
void DrawRegionLColourMap::add_numbered(int number, const IntRect& bounds, int colour, const RegionSet& links) {
    if (number < 0 || number >= kFull || exists(number)) return;
    insert(number, colour, bounds, links);
    if (next_region_ < number + 1) next_region_ = number + 1;
}

void DrawRegionLColourMap::add_numbered(int number, const IntRect& bounds, int colour) {
    add_numbered(number, bounds, colour, RegionSet());
}

// A missing region is created unpainted with r as its bounds, so callers can feed in rectangles
// without adding the region first.
void DrawRegionLColourMap::extend_bounds(int number, const IntRect& r) {
    Entry* e = find(number);
    if (!e) {
        add_numbered(number, r, 0);
        return;
    }
    e->bounds = e->bounds.is_empty() ? r : e->bounds.united(r);
}

// The link goes one way: other's own set is not touched. A missing region is created unpainted
// with default bounds.
void DrawRegionLColourMap::add_link(int number, int other) {
    Entry* e = find(number);
    if (!e) {
        RegionSet s;
        s.add(other);
        add_numbered(number, IntRect(), 0, s);
        return;
    }
    e->links.add(other);
}

void DrawRegionLColourMap::remove(int number, ChangeRecorder* recorder) {
    if (number < 0 || number > 0xffff) return;
    // Walks the links rather than the entries, so that unlinking works the same at the head of a
    // chain and further along.
    for (Entry** p = &buckets_[number % kBuckets]; *p; p = &(*p)->next) {
        Entry* e = *p;
        if (e->number != number) continue;
        // Must run before the entry is unlinked, since get looks it up by number. next_region_ is
        // not lowered, so the number is not handed out again by add_new.
        if (recorder) recorder->add_change(new RegionPresenceChange(*this, number, get(number), true));
        *p = e->next;
        if (e->colour == 0) --unpainted_count_;
        --count_;
        delete e;
        return;
    }
}

void DrawRegionLColourMap::set_colour(int number, int colour, ChangeRecorder* recorder) {
    Entry* e = find(number);
    if (!e) return;
    const int old = e->colour;
    recolour(e, colour);
    // Reports the colour as stored after the cut to 16 bits, not the argument as passed.
    if (recorder) recorder->add_change(new RegionColourChange(*this, number, old, e->colour));
}

void DrawRegionLColourMap::set_bounds(int number, const IntRect& r, ChangeRecorder* recorder) {
    Entry* e = find(number);
    if (!e) return;
    const IntRect old = e->bounds;
    e->bounds = r;
    if (recorder) recorder->add_change(new RegionRectChange(*this, number, old, r));
}

void DrawRegionLColourMap::replace_colour(int old_colour, int new_colour, ChangeRecorder* recorder) {
    const auto from = static_cast<std::uint16_t>(old_colour);
    // Both colours are compared as 16-bit values, so 1 and 65537 count as the same and nothing is
    // recorded.
    if (from == static_cast<std::uint16_t>(new_colour)) return;
    for (int n : numbers()) {
        const Entry* e = find(n);
        if (e && e->colour == from) set_colour(n, new_colour, recorder);
    }
}

void DrawRegionLColourMap::set_all_colours(int colour) {
    for (Entry* b : buckets_)
        for (Entry* e = b; e; e = e->next) recolour(e, colour);
}

void DrawRegionLColourMap::clear() {
    for (Entry*& b : buckets_) {
        for (Entry* e = b; e;) {
            // The next pointer is saved first because the entry is gone after the delete.
            Entry* next = e->next;
            delete e;
            e = next;
        }
        b = nullptr;
    }
    count_ = 0;
    // Numbering starts again at 0, so callers that fill the map afterwards must set or raise this
    // themselves.
    next_region_ = 0;
    unpainted_count_ = 0;
}

// Only builds the table that gives the regions consecutive numbers from 0, in the order each
// visits them. The map itself changes when the table is passed to renumber.
std::unique_ptr<RegionRenumbering> DrawRegionLColourMap::compaction_map() const {
    auto t = std::make_unique<RegionRenumbering>(1);
    int next = 0;
    each([&](const Entry& e) { t->add(e.number, next++); });
    return t;
}

// Applies one table to the region numbers and another to the numbers inside the link sets. Entries
// are moved, not copied, so pointers to those that do not merge stay valid.
void DrawRegionLColourMap::renumber(const RegionRenumbering& numbers, const RegionRenumbering& links) {
    std::vector<Entry*> all;
    for (Entry*& b : buckets_) {
        // All entries are collected and the chains emptied before any is put back, so find below
        // sees just the new numbers and cannot confuse them with old ones.
        for (Entry* e = b; e; e = e->next) all.push_back(e);
        b = nullptr;
    }
    // Two entries that land on one number merge: the first keeps it.
    count_ = 0;
    unpainted_count_ = 0;
    int highest = -1;
    for (Entry* e : all) {
        const int n = numbers.lookup(e->number);
        // Done before a possible merge, so that both link sets are in the new numbering when they
        // are joined.
        e->links.remap(links);
        if (find(n)) {
            Entry* kept = find(n);
            // The kept entry retains its own colour and takes the union of both rectangles; an
            // empty one on either side is left out of the union.
            kept->bounds = kept->bounds.is_empty() ? e->bounds : (e->bounds.is_empty() ? kept->bounds : kept->bounds.united(e->bounds));
            kept->links.add_all(e->links);
            delete e;
            continue;
        }
        e->number = static_cast<std::uint16_t>(n);
        e->next = buckets_[e->number % kBuckets];
        buckets_[e->number % kBuckets] = e;
        ++count_;
        if (e->colour == 0) ++unpainted_count_;
        highest = std::max(highest, static_cast<int>(e->number));
    }
    // The count after a compaction; a table that leaves gaps must not let
    // add_new hand out a number still in use.
    next_region_ = std::max(count_, highest + 1);
}
