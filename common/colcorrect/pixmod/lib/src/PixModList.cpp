/*
 * Runs a sequence of modifiers as one, feeding each result to the next element in list order. The
 * chain owns its elements: they are copied on the way in, or taken over from the stream, and
 * deleted with the chain. Appending flattens other chains and drops modifiers that do nothing, and
 * an empty chain behaves as the identity.
 */
#include "PixModList.h"

#include <new>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FreshListRead.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"

QOR_DEFINE_CLASS(PixModList, "PixMod", 64)

PixModList::PixModList(const PixModList& other) : PixMod(other) {
    ListWalker w(other.elements_);
    while (w.next() != nullptr) add_copy(*static_cast<PixMod*>(w.current()));
}

PixModList::PixModList(const PixMod& a, const PixMod& b) {
    append(a);
    append(b);
}

PixModList::PixModList(QORIStream& in) : PixMod(in) {
    FreshListRead watch;
    QORLinkedList read(in);
    watch.finish(in, read, [](const QORObject* ob) { return dynamic_cast<const PixMod*>(ob) != nullptr; });
    // Every element left is this chain's alone.
    ListWalker w(read);
    while (w.next() != nullptr) elements_.append(w.current());
    // Both lists hold the same pointers here; emptying the temporary one leaves elements_ as their
    // only holder.
    read.clear();
}

PixModList::~PixModList() {
    ListWalker w(elements_);
    while (w.next() != nullptr) delete w.current();
    elements_.clear();
}

void PixModList::storer(QOROStream& out) const {
    PixMod::storer(out);
    out.store(elements_);
}

PixModList* PixModList::copy() const { return new (std::nothrow) PixModList(*this); }

QORPixmap* PixModList::modify(QORPixmap* pixmap) {
    // Without elements the loop would return null, so the base makes the unchanged copy instead.
    if (elements_.is_empty()) return PixMod::modify(pixmap);
    QORPixmap* p = pixmap;
    QORPixmap* r = nullptr;
    ListWalker w(elements_);
    // With elements A, B and C, A's result is deleted once B has used it and B's once C has, so
    // the caller receives only C's.
    while (w.next() != nullptr) {
        r = static_cast<PixMod*>(w.current())->modify(p);
        // An intermediate result is ours; the given pixmap is the caller's.
        if (p != r && p != pixmap && p != nullptr) delete p;
        p = r;
        // The failed step's input has already been deleted above unless it was the caller's, so
        // stopping here leaves nothing behind.
        if (r == nullptr) break;
    }
    return r;
}

QORColour PixModList::modify_colour(const QORColour& colour) {
    QORColour c = colour;
    ListWalker w(elements_);
    while (w.next() != nullptr) c = static_cast<PixMod*>(w.current())->modify_colour(c);
    return c;
}

// Reporting an empty chain as the identity makes append skip it; a non-empty chain is a list even
// if its elements all do nothing.
int PixModList::inq_kind() const { return elements_.is_empty() ? kIdentity : kList; }

bool PixModList::inq_can_merge(const PixMod& other) const {
    return elements_.is_empty() && PixMod::inq_can_merge(other);
}

PixMod* PixModList::merged_with(const PixMod& other) const {
    return inq_can_merge(other) ? other.copy() : nullptr;
}

bool PixModList::inq_identity() const {
    ListWalker w(elements_);
    // Elements are judged one by one, so two that cancel each other out do not make an identity.
    while (w.next() != nullptr)
        if (!static_cast<PixMod*>(w.current())->inq_identity()) return false;
    return true;
}

bool PixModList::inq_equal(const PixMod& other) const {
    if (!PixMod::inq_equal(other)) return false;
    auto* o = dynamic_cast<const PixModList*>(&other);
    // The kinds already match, so if one chain is empty the other is too; a plain PixMod also
    // equals an empty chain.
    if (o == nullptr || elements_.is_empty() || o->elements_.is_empty()) return true;
    // The walk below stops at the shorter chain, so [A] and [A, B] would pass as equal without
    // this.
    if (count() != o->count()) return false;
    ListWalker a(elements_);
    ListWalker b(o->elements_);
    while (a.next() != nullptr && b.next() != nullptr) {
        if (static_cast<PixMod*>(a.current())->inq_different(*static_cast<PixMod*>(b.current()))) return false;
    }
    return true;
}

void PixModList::append(const PixMod& modifier) {
    switch (modifier.inq_kind()) {
        case kIdentity:
        case kParameterized:
            break;
        case kList:
            if (auto* list = dynamic_cast<const PixModList*>(&modifier)) {
                // Copied first, so that a chain appended to itself is walked once.
                std::vector<PixMod*> copies;
                ListWalker w(list->elements_);
                while (w.next() != nullptr) copies.push_back(static_cast<PixMod*>(w.current())->copy());
                // A copy that could not be allocated is skipped, so no null enters the list.
                for (PixMod* c : copies)
                    if (c != nullptr) elements_.append(c);
            } else {
                add_copy(modifier);
            }
            break;
        default:
            add_copy(modifier);
            break;
    }
    // Called even when the modifier was dropped; the copy and stream constructors fill the list
    // without it.
    appended();
}

PixMod* PixModList::element(int i) const { return static_cast<PixMod*>(elements_.at(i)); }

void PixModList::appended() {}

void PixModList::add_copy(const PixMod& modifier) {
    if (PixMod* c = modifier.copy()) elements_.append(c);
}
