/*
 * Keeps a growable array of ints in which a failed allocation leaves values out instead of
 * throwing. append writes at length and calls grow when the array is full; grow fills a larger
 * array before it frees the old one, so a failure keeps the stored values.
 */
#include "IntBuffer.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

IntBuffer::IntBuffer() { grow(); }

IntBuffer::IntBuffer(const IntBuffer& other) {
    if (other.length == 0) return;
    data = new (std::nothrow) int[other.length];
    if (data == nullptr) return;
    std::copy(other.data, other.data + other.length, data);
    length = capacity = other.length;
}

IntBuffer& IntBuffer::operator=(const IntBuffer& other) {
    if (this != &other) {
        IntBuffer copy(other);
        std::swap(data, copy.data);
        std::swap(length, copy.length);
        std::swap(capacity, copy.capacity);
    }
    return *this;
}

IntBuffer::~IntBuffer() { delete[] data; }

int IntBuffer::at(int i) const {
    if (i < 0 || static_cast<unsigned>(i) >= length) return 0;
    return data[i];
}

void IntBuffer::append(int v) {
    if (length >= capacity && !grow()) return;
    data[length++] = v;
}

bool IntBuffer::grow() {
    // Lengths are read back as ints (at), so capacity stays within INT_MAX.
    if (capacity > static_cast<unsigned>(INT_MAX) / 2) return false;
    // An empty buffer goes to 8, then 16 and 32; one copied from 3 values has capacity 3 and goes
    // to 6.
    const unsigned wanted = capacity == 0 ? 8u : capacity * 2u;
    int* fresh = new (std::nothrow) int[wanted];
    if (fresh == nullptr) return false;
    std::copy(data, data + length, fresh);
    std::fill(fresh + length, fresh + wanted, 0);
    delete[] data;
    data = fresh;
    capacity = wanted;
    return true;
}
