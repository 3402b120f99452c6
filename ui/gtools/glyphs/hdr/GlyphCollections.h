// The registered arrays and stacks of the glyph toolkit: growable arrays of
// glyph, placement, toolkit and iterator pointers and of matrices, and the
// stacks built on them. Pointer arrays own none of their elements.
#pragma once
#include <new>
#include <type_traits>

#include "DArray.h"
#include "GlyphLists.h"
#include "Matrix.h"

class GlyphToolkit;

// Glyph arrays hold paths and stacks: a stored capacity above this is bad data.
inline constexpr long kGlyphArrayMaxSlots = 1L << 20;

// Pointers to objects: a flag, then the object when set.
template <class P>
struct GlyphArrayPtrTraits : ElementTraits<P*> {
    static constexpr long max_stored_slots = kGlyphArrayMaxSlots;
};

// Pointers that mean nothing in another process: only the count is stored,
// elements read back null, and an element prints as nothing but its index.
template <class P>
struct GlyphArrayUnstoredTraits : UnstoredTraits<P*> {
    static constexpr long max_stored_slots = kGlyphArrayMaxSlots;
};

// Matrices by value, each stored as an embedded object.
struct Matrix44ValueTraits {
    static constexpr long max_stored_slots = kGlyphArrayMaxSlots;
    static bool equal(const Matrix44& a, const Matrix44& b) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (a.at(r, c) != b.at(r, c)) return false;
        return true;
    }
    static int order(const Matrix44&, const Matrix44&) { return 0; }
    static void write(QOROStream& out, const Matrix44& m) { out.store(m); }
    // Read in place: the stream may keep the matrix's address as a back reference.
    static void read(QORIStream& in, Matrix44& slot) {
        slot.~Matrix44();
        ::new (static_cast<void*>(&slot)) Matrix44(in);
    }
    static void print(QOROStream& out, const Matrix44& m) { m.print_on(out); }
};

extern template class DArray<GlyphPtrEDListRWIt*, GlyphArrayUnstoredTraits<GlyphPtrEDListRWIt>>;
extern template class DArray<Glyph*, GlyphArrayPtrTraits<Glyph>>;
extern template class DArray<GlyphToolkit*, GlyphArrayUnstoredTraits<GlyphToolkit>>;
extern template class DArray<GlyphOffset*, GlyphArrayPtrTraits<GlyphOffset>>;
extern template class DArray<Matrix44, Matrix44ValueTraits>;

class GlyphPtrEDListRWItPtrDArray : public DArray<GlyphPtrEDListRWIt*, GlyphArrayUnstoredTraits<GlyphPtrEDListRWIt>> {
    QOR_DECLARE_CLASS(GlyphPtrEDListRWItPtrDArray)
public:
    using DArray::DArray;
};

class GlyphPtrDArray : public DArray<Glyph*, GlyphArrayPtrTraits<Glyph>> {
    QOR_DECLARE_CLASS(GlyphPtrDArray)
public:
    using DArray::DArray;
};

class GlyphToolkitPtrDArray : public DArray<GlyphToolkit*, GlyphArrayUnstoredTraits<GlyphToolkit>> {
    QOR_DECLARE_CLASS(GlyphToolkitPtrDArray)
public:
    using DArray::DArray;
};

class GlyphOffsetPtrDArray : public DArray<GlyphOffset*, GlyphArrayPtrTraits<GlyphOffset>> {
    QOR_DECLARE_CLASS(GlyphOffsetPtrDArray)
public:
    using DArray::DArray;
};

class Matrix44DArray : public DArray<Matrix44, Matrix44ValueTraits> {
    QOR_DECLARE_CLASS(Matrix44DArray)
public:
    using DArray::DArray;
};

// A stack on one array: the top is the last element. It streams as its
// array, embedded.
template <class Array>
class GlyphArrayStack : public QORObject {
public:
    using Element = std::remove_pointer_t<decltype(Array::elements)>;

    GlyphArrayStack() = default;
    GlyphArrayStack(const GlyphArrayStack&) = default;
    GlyphArrayStack& operator=(const GlyphArrayStack&) = default;
    explicit GlyphArrayStack(QORIStream& in) : QORObject(in), array(in) {}

    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out.store(array);
    }
    void print_on(QOROStream& out) const override { array.print_on(out); }

    void push(const Element& value) { array.insert_at(array.size, value); }
    // The last element, removed; a default element when the stack is empty.
    Element pop() {
        if (array.size <= 0) return Element();
        Element last = array.elements[array.size - 1];
        array.set_size(array.size - 1);
        return last;
    }
    // A default element when the stack is empty.
    Element top() const { return array.size > 0 ? array.elements[array.size - 1] : Element(); }
    int depth() const { return array.size; }

    Array array;
};

class GlyphPtrEDListRWItPtrStack : public GlyphArrayStack<GlyphPtrEDListRWItPtrDArray> {
    QOR_DECLARE_CLASS(GlyphPtrEDListRWItPtrStack)
public:
    using GlyphArrayStack::GlyphArrayStack;
};

class GlyphPtrStack : public GlyphArrayStack<GlyphPtrDArray> {
    QOR_DECLARE_CLASS(GlyphPtrStack)
public:
    using GlyphArrayStack::GlyphArrayStack;
};
