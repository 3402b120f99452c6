// Generated dynamic arrays: one class template, registered once per element
// type under its generated name ("intDArray", "QORStringDArray", ...).
// Users read and write `elements[0 .. size-1]` in place; growth doubles.
#pragma once
#include <climits>
#include <functional>
#include <new>
#include <utility>

#include "ElementTraits.h"

template <class T, class Tr = ElementTraits<T>>
class DArray : public QORObject {
public:
    int allocated = 1;  // capacity, at least 1 unless memory ran out
    int size = 0;       // elements in use
    T* elements = nullptr;

    // Capacity max(n, 1); size n when positive. Every slot is value-initialised.
    explicit DArray(int n = 0);
    DArray(const DArray& other);
    DArray& operator=(const DArray& other);
    explicit DArray(QORIStream& in);
    ~DArray() override;

    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;

    // A negative index does nothing; past the end grows the array to index + 1.
    void insert_at(int index, const T& value);
    // Out-of-range indexes do nothing.
    void remove_at(int index);
    // Negative counts as 0; new slots are value-initialised (0, null, empty).
    void set_size(int n);
    void append(const T& value) { insert_at(size, value); }

    T& operator[](int i) { return elements[i]; }
    const T& operator[](int i) const { return elements[i]; }

private:
    // Copies min(dst_n, src_n) elements in the direction that is safe for overlap.
    static void move_elements(T* dst, int dst_n, T* src, int src_n);
    bool reserve(int capacity);
};

// Most slots a stored array may claim: the element count limit, no more than
// 64 MB of slots, and the traits' max_stored_slots where they set one.
template <class T, class Tr>
constexpr long long darray_slot_limit() {
    long long limit = collection_count_limit<Tr>();
    const long long by_size = (64LL << 20) / static_cast<long long>(sizeof(T));
    if (by_size < limit) limit = by_size;
    if constexpr (requires { Tr::max_stored_slots; }) {
        if (Tr::max_stored_slots < limit) limit = Tr::max_stored_slots;
    }
    return limit;
}

// ---- template bodies (out of line, so explicit instances are compiled once) ----

template <class T, class Tr>
DArray<T, Tr>::DArray(int n) {
    allocated = n > 1 ? n : 1;
    size = n > 0 ? n : 0;
    elements = new (std::nothrow) T[allocated]();
    if (!elements) allocated = size = 0;
}

template <class T, class Tr>
DArray<T, Tr>::DArray(const DArray& other) : QORObject(other) {
    allocated = other.allocated > 1 ? other.allocated : 1;
    elements = new (std::nothrow) T[allocated]();
    if (!elements) {
        allocated = 0;
        return;
    }
    size = other.size;
    move_elements(elements, size, other.elements, other.size);
}

template <class T, class Tr>
DArray<T, Tr>& DArray<T, Tr>::operator=(const DArray& other) {
    if (this == &other) return *this;
    T* fresh = new (std::nothrow) T[other.allocated > 1 ? other.allocated : 1]();
    if (!fresh) return *this;
    delete[] elements;
    elements = fresh;
    allocated = other.allocated > 1 ? other.allocated : 1;
    size = other.size;
    move_elements(elements, size, other.elements, other.size);
    return *this;
}

template <class T, class Tr>
DArray<T, Tr>::DArray(QORIStream& in) : QORObject(in) {
    // Until the stored counts prove sound the array is empty, with one slot.
    allocated = 0;
    size = 0;
    elements = new (std::nothrow) T[1]();
    if (elements) allocated = 1;
    int stored_allocated = 0;
    int stored_size = 0;
    in >> stored_allocated;
    in >> stored_size;
    if (in.error() != 0) return;
    // Counts come from outside: check them before allocating for them.
    const long long max_slots = darray_slot_limit<T, Tr>();
    if (stored_allocated < 0 || stored_size < 0 || stored_size > stored_allocated ||
        stored_allocated > max_slots) {
        collection_read_error(in);
        return;
    }
    const int capacity = stored_allocated > 1 ? stored_allocated : 1;
    T* fresh = new (std::nothrow) T[capacity]();
    if (!fresh) {
        collection_read_error(in);
        return;
    }
    delete[] elements;
    elements = fresh;
    allocated = capacity;
    for (int i = 0; i < stored_size; ++i) {
        Tr::read(in, elements[i]);
        if (in.error() != 0) break;
        size = i + 1;
    }
}

template <class T, class Tr>
DArray<T, Tr>::~DArray() {
    delete[] elements;
}

template <class T, class Tr>
void DArray<T, Tr>::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << allocated;
    out << size;
    for (int i = 0; i < size; ++i) Tr::write(out, elements[i]);
}

template <class T, class Tr>
void DArray<T, Tr>::print_on(QOROStream& out) const {
    qor_write_plain(out, class_name());
    qor_write_plain(out, " size = ");
    out << size;
    qor_write_plain(out, "   allocated = ");
    out << allocated;
    qor_write_plain(out, "\n{\n");
    for (int i = 0; i < size; ++i) {
        qor_write_plain(out, "Member (");
        out << i;
        qor_write_plain(out, ") ");
        Tr::print(out, elements[i]);
        qor_write_plain(out, "\n");
    }
    qor_write_plain(out, "}\n");
}

template <class T, class Tr>
void DArray<T, Tr>::move_elements(T* dst, int dst_n, T* src, int src_n) {
    const int n = dst_n < src_n ? dst_n : src_n;
    if (n <= 0 || dst == src) return;
    if (std::less<T*>()(dst, src)) {
        for (int i = 0; i < n; ++i) dst[i] = src[i];
    } else {
        for (int i = n - 1; i >= 0; --i) dst[i] = src[i];
    }
}

template <class T, class Tr>
bool DArray<T, Tr>::reserve(int capacity) {
    if (capacity <= allocated) return true;
    T* fresh = new (std::nothrow) T[capacity]();
    if (!fresh) return false;
    for (int i = 0; i < size; ++i) fresh[i] = std::move(elements[i]);
    delete[] elements;
    elements = fresh;
    allocated = capacity;
    return true;
}

template <class T, class Tr>
void DArray<T, Tr>::set_size(int n) {
    if (n < 0) n = 0;
    if (n > allocated) {
        long long grown = 2LL * allocated;
        if (grown < n) grown = n;
        if (grown > INT_MAX) grown = INT_MAX;
        if (!reserve(static_cast<int>(grown))) return;
    }
    // Slots beyond the old size may hold stale values after a shrink.
    for (int i = size; i < n; ++i) elements[i] = T();
    size = n;
}

template <class T, class Tr>
void DArray<T, Tr>::insert_at(int index, const T& value) {
    if (index < 0) return;
    T copy(value);  // value may live in this array, which may move
    if (index < size) {
        const int old_size = size;
        set_size(size + 1);
        if (size != old_size + 1) return;
        move_elements(elements + index + 1, old_size - index, elements + index, old_size - index);
        elements[index] = std::move(copy);
    } else {
        if (index == INT_MAX) return;
        set_size(index + 1);
        if (size != index + 1) return;
        elements[index] = std::move(copy);
    }
}

template <class T, class Tr>
void DArray<T, Tr>::remove_at(int index) {
    if (index < 0 || index >= size) return;
    move_elements(elements + index, size - index - 1, elements + index + 1, size - index - 1);
    elements[size - 1] = T();
    size -= 1;
}

// ---- instances ----

extern template class DArray<QORString>;
extern template class DArray<ClassDescriptorPtr>;
extern template class DArray<int>;

class QORStringDArray : public DArray<QORString> {
    QOR_DECLARE_CLASS(QORStringDArray)
public:
    using DArray::DArray;
};

class ClassDescriptorPtrDArray : public DArray<ClassDescriptorPtr> {
    QOR_DECLARE_CLASS(ClassDescriptorPtrDArray)
public:
    using DArray::DArray;
};

class intDArray : public DArray<int> {
    QOR_DECLARE_CLASS(intDArray)
public:
    using DArray::DArray;
};
