/*
 * Keeps an ordered list of index pairs saying which node input (from) is registered to which other
 * (to). ReggingLinks holds the list and stores it as a nested RegDescriptorDArray object, whose
 * pairs follow a capacity and a size. Lookups scan the list, and its order matters because
 * target_rank counts along it. Links hold positions, not names, so remap carries them over to a
 * changed name list, while drop_out_of_range removes those that no longer fit the input count.
 */
#include "ReggingLinks.h"

#include "ElementTraits.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(RegDescriptor, "QORObject", -1)
QOR_DEFINE_CLASS(RegDescriptorDArray, "QORObject", 75)
QOR_DEFINE_CLASS(ReggingLinks, "QORObject", -1)

namespace {
// More links than this in one frame is a damaged file, not a registration.
constexpr int kMaxLinks = 1 << 16;
}  // namespace

RegDescriptor::RegDescriptor(QORIStream& in) : QORObject(in) { in >> to >> from; }
RegDescriptor::~RegDescriptor() = default;

void RegDescriptor::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << to << from;
}

QORString RegDescriptor::text(const QORStringDArray& names) const {
    auto name = [&](int i) { return i >= 0 && i < names.size ? names.elements[i] : QORString(""); };
    return name(from) + " to " + name(to);
}

RegDescriptorDArray::RegDescriptorDArray(QORIStream& in) : QORObject(in) {
    int capacity = 0, size = 0;
    in >> capacity >> size;
    if (in.error() != 0) return;
    // Checked before reserve, where a negative size would turn into a huge unsigned one.
    if (size < 0 || size > kMaxLinks || capacity < 0) {
        in.set_error_if_none(kCollectionBadRecordError);
        return;
    }
    items.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size && in.error() == 0; ++i) {
        int to = -1, from = -1;
        in >> to >> from;
        items.emplace_back(to, from);
    }
    // A pair whose read failed has already been appended, so the whole list is dropped rather than
    // kept in part.
    if (in.error() != 0) items.clear();
}

RegDescriptorDArray::~RegDescriptorDArray() = default;

void RegDescriptorDArray::storer(QOROStream& out) const {
    QORObject::storer(out);
    const int size = static_cast<int>(items.size());
    // An empty list is written with capacity 1 and size 0; reading checks the capacity's sign and
    // otherwise ignores it.
    out << (size > 0 ? size : 1) << size;
    for (const RegDescriptor& d : items) out << d.to << d.from;
}

ReggingLinks::ReggingLinks(QORIStream& in) : QORObject(in) {
    auto* read = dynamic_cast<RegDescriptorDArray*>(in.read_object(RegDescriptorDArray::descriptor()));
    if (read != nullptr) {
        links_.items = read->items;
        // An object reached by back reference came from an earlier read, so it is not deleted
        // here.
        if (!in.last_read_was_back_reference()) delete read;
    }
}

ReggingLinks::~ReggingLinks() = default;

void ReggingLinks::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(&links_);
}

void ReggingLinks::remove_link(int i) {
    if (i < 0 || i >= count()) return;
    links_.items.erase(links_.items.begin() + i);
}

bool ReggingLinks::has_link(int to, int from) const {
    for (const RegDescriptor& d : links_.items)
        if (d.to == to && d.from == from) return true;
    return false;
}

bool ReggingLinks::is_target(int k) const {
    for (const RegDescriptor& d : links_.items)
        if (d.to == k) return true;
    return false;
}

bool ReggingLinks::is_registered(int k) const {
    for (const RegDescriptor& d : links_.items)
        if (d.from == k) return true;
    return false;
}

// One-based position of the link among those sharing from, or -1 if absent: with pairs (to, from)
// of (1,0), (2,1), (2,0), target_rank(2, 0) skips the second and gives 2.
int ReggingLinks::target_rank(int to, int from) const {
    int rank = 0;
    for (const RegDescriptor& d : links_.items) {
        if (d.from != from) continue;
        ++rank;
        if (d.to == to) return rank;
    }
    return -1;
}

// Returns true if a link was lost. From names A, B, C to C, A the map is 1, -1, 0, so link (2,0)
// becomes (0,1) and (1,0) is removed.
bool ReggingLinks::remap(const QORStringDArray& old_names, const QORStringDArray& new_names) {
    const int n = old_names.size > 0 ? old_names.size : 0;
    std::vector<int> map(static_cast<size_t>(n), -1);
    for (int i = 0; i < new_names.size; ++i) {
        for (int j = 0; j < n; ++j) {
            // An old position is taken once, so duplicate names pair off in order instead of all
            // mapping to one.
            if (map[static_cast<size_t>(j)] == -1 && old_names.elements[j] == new_names.elements[i]) {
                map[static_cast<size_t>(j)] = i;
                break;
            }
        }
    }
    auto mapped = [&](int k) { return k >= 0 && k < n ? map[static_cast<size_t>(k)] : -1; };
    bool removed = false;
    // Runs backwards so that an erase shifts only links already handled.
    for (int i = count() - 1; i >= 0; --i) {
        RegDescriptor& d = links_.items[static_cast<size_t>(i)];
        d.to = mapped(d.to);
        if (d.to != -1) d.from = mapped(d.from);
        if (d.to == -1 || d.from == -1) {
            links_.items.erase(links_.items.begin() + i);
            removed = true;
        }
    }
    return removed;
}

bool ReggingLinks::drop_out_of_range(int input_count) {
    bool removed = false;
    for (int i = count() - 1; i >= 0; --i) {
        const RegDescriptor& d = link_at(i);
        if (d.to < 0 || d.to >= input_count || d.from < 0 || d.from >= input_count) {
            remove_link(i);
            removed = true;
        }
    }
    return removed;
}
