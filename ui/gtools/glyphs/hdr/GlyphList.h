// The registered pointer lists of the glyph tree: a vector of element
// pointers that streams as the generated lists do, and an iterator over such
// a list. A list owns none of its elements; those read from a stream are new
// objects that the reader's caller deletes.
#pragma once
#include <vector>

#include "ElementTraits.h"

template <class P, class Tr = ElementTraits<P*>>
class GlyphList : public QORObject, public std::vector<P*> {
public:
    GlyphList() = default;
    GlyphList(const GlyphList&) = default;
    GlyphList& operator=(const GlyphList&) = default;
    // The count, then that many elements from the last to the first; a count
    // that cannot be right is a stream error. Elements are taken one by one
    // as they arrive, so a false count allocates nothing.
    explicit GlyphList(QORIStream& in);
    ~GlyphList() override = default;

    // The count, then the elements from the last to the first, each a
    // presence flag and, when present, the element as an object.
    void storer(QOROStream& out) const override;
    // As the generated lists print: "EDListBase size = " and one member a line.
    void print_on(QOROStream& out) const override;
};

// Walks a list forward from before its first element.
template <class List>
class RWIt {
public:
    using Element = typename List::value_type;
    explicit RWIt(List& list) : list_(&list) {}

    void reset() { index_ = -1; }
    // Steps to the next element; false (and back before the first) at the end.
    bool next() {
        if (index_ + 1 < static_cast<int>(list_->size())) {
            ++index_;
            return true;
        }
        index_ = -1;
        return false;
    }
    // Null before the first element.
    Element current() const { return index_ < 0 ? nullptr : (*list_)[static_cast<std::size_t>(index_)]; }
    // Steps forward from the current element to the next one that is the
    // element; false, back before the first, when none is.
    bool find(Element element) {
        while (next())
            if (current() == element) return true;
        return false;
    }

private:
    List* list_;
    int index_ = -1;
};
