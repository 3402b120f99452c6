/*
 * A resizable array of doubles that allocates only when the count outgrows the buffer. Shrinking
 * just lowers the count and keeps the memory.
 */
#include "DoubleArray.h"

#include <algorithm>
#include <new>

DoubleArray::DoubleArray(int count) {
    if (count <= 0) return;
    data_ = new (std::nothrow) double[static_cast<unsigned>(count)];
    if (data_ != nullptr) count_ = allocated_ = count;
}

DoubleArray::~DoubleArray() { delete[] data_; }

void DoubleArray::resize(int count) {
    if (count < 0) count = 0;
    if (count > allocated_) {
        double* fresh = new (std::nothrow) double[static_cast<unsigned>(count)];
        // Without memory the old contents and count stay, so the count shows whether growing
        // worked.
        if (fresh == nullptr) return;
        std::copy(data_, data_ + count_, fresh);
        delete[] data_;
        data_ = fresh;
        allocated_ = count;
    }
    count_ = count;
}
