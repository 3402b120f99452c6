#include "NumberedList.h"

#include <algorithm>
#include <vector>

#include "ElementTraits.h"
#include "FreshListRead.h"
#include "QORClass.h"
#include "TypeDecoder.h"

QOR_DEFINE_CLASS(NumLinkOb, "QORLinkOb", -1)
QOR_DEFINE_CLASS(NumberedList, "QORObject", 108)

namespace {

// Streams from this version hold (number, object) pairs; from kListVersion to
// just below it, a whole list; before kListVersion, nothing.
constexpr int kPairsVersion = 108;
constexpr int kListVersion = 9;
// Lists in streams before this version hold their links as objects.
constexpr int kListLinksVersion = 105;

}  // namespace

// ---- NumLinkOb ----

NumLinkOb::NumLinkOb(QORIStream& in) : QORLinkOb(in) {
    if (in.version() >= kListVersion) in >> number;
}

void NumLinkOb::storer(QOROStream& out) const {
    QORLinkOb::storer(out);
    out << number;
}

// ---- NumberedList ----

NumberedList::NumberedList() : list_(new QORLinkedList(false)) {}

NumberedList::NumberedList(QORIStream& in) : NumberedList(in, nullptr) {}

NumberedList::NumberedList(QORIStream& in, std::vector<QORObject*>* fresh)
    : QORObject(in), list_(new QORLinkedList(false)) {
    const int version = in.version();
    if (version < kListVersion) return;
    if (version >= kPairsVersion) {
        std::vector<Pair> pairs;
        int n = 0;
        in >> n;
        if (in.error() != 0) return;
        if (n < 0 || n > kCollectionMaxStoredCount) {
            collection_read_error(in);
            return;
        }
        // Grown as pairs arrive, so that a count no data backs costs nothing.
        for (int i = 0; i < n; ++i) {
            Pair p{0, nullptr};
            in >> p.number;
            if (in.error() == 0) p.object = in.read_object(QORObject::descriptor());
            if (in.error() != 0) {
                if (fresh != nullptr) fresh->clear();
                return;
            }
            if (fresh != nullptr && p.object != nullptr && !in.last_read_was_back_reference())
                fresh->push_back(p.object);
            pairs.push_back(p);
        }
        fill_from(pairs);
    } else if (!adopt_old_list(in, fresh)) {
        collection_read_error(in);
    }
}

bool NumberedList::adopt_old_list(QORIStream& in, std::vector<QORObject*>* fresh) {
    // The older form: a whole list. Streams before the list's own version 105
    // hold its links as objects (numbered links); later ones hold the objects
    // only, and the list makes links that carry no number.
    FreshListRead watch;
    auto* old = dynamic_cast<QORLinkedList*>(in.read_object(QORLinkedList::descriptor()));
    watch.stop();
    if (in.error() != 0) return true;
    if (old == nullptr) return true;
    std::vector<Pair> pairs;
    bool numbered_in_order = true;
    int position = 0;
    for (QORLinkOb* l = old->head(); l != nullptr; l = l->next(), ++position) {
        auto* numbered = dynamic_cast<NumLinkOb*>(l);
        if (numbered == nullptr || (!pairs.empty() && numbered->number < pairs.back().number))
            numbered_in_order = false;
        // Links without numbers keep their place, numbered by it.
        pairs.push_back({numbered != nullptr ? numbered->number : position, l->object()});
    }
    if (in.last_read_was_back_reference()) {
        // Someone else holds that list: file copies of its entries.
        fill_from(pairs);
        return true;
    }
    // An element the stream reached by reference anywhere in the list's read
    // may have another holder: only the others are fresh.
    if (fresh != nullptr)
        for (const Pair& p : pairs)
            if (p.object != nullptr && !watch.shared(p.object)) fresh->push_back(p.object);
    // The stream may still answer back references to the list or to links it
    // read as objects, so those are kept rather than deleted.
    old->set_owns(false);  // the objects belong to whoever filed them
    delete list_;
    list_ = old;
    if (numbered_in_order) return true;
    if (in.version() < kListLinksVersion) return false;  // stored links out of order: bad data
    fill_from(pairs);  // links the list made itself: safe to replace
    return true;
}

void NumberedList::fill_from(std::vector<Pair>& pairs) {
    // A stable sort orders equal numbers as repeated insertion does, in n log n
    // however the stored pairs are ordered.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.number < b.number; });
    list_->clear();
    for (const Pair& p : pairs) list_->append_link(new NumLinkOb(p.object, p.number));
}

NumberedList::~NumberedList() { delete list_; }

void NumberedList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << list_->count();
    for (const QORLinkOb* l = list_->head(); l != nullptr; l = l->next()) {
        out << static_cast<const NumLinkOb*>(l)->number;
        out << l->object();
    }
}

NumLinkOb* NumberedList::add(QORObject* ob, int number) {
    auto* link = new NumLinkOb(ob, number);
    // Appending in order is the common case: no walk for it.
    auto* last = static_cast<NumLinkOb*>(list_->tail());
    if (last == nullptr || last->number <= number) {
        list_->append_link(link);
        return link;
    }
    QORLinkOb* l = list_->head();
    while (static_cast<NumLinkOb*>(l)->number <= number) l = l->next();
    list_->insert_link_before(l, link);
    return link;
}

NumLinkOb* NumberedList::find_link(int number) const {
    for (QORLinkOb* l = list_->head(); l != nullptr; l = l->next()) {
        auto* n = static_cast<NumLinkOb*>(l);
        if (n->number == number) return n;
        if (n->number > number) break;
    }
    return nullptr;
}

QORObject* NumberedList::find(int number) const {
    NumLinkOb* link = find_link(number);
    return link != nullptr ? link->object() : nullptr;
}
