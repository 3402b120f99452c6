/*
 * Stores ints in an owned block that grows on demand and can be copied, searched, printed and
 * streamed. The length counts elements in use and never exceeds the capacity, which is the
 * allocated size. Growth goes through set_length, which may replace the block, so pointers into it
 * do not survive an insertion.
 */
#include "CdataTDArray.h"

#include <algorithm>
#include <string>

#include "QORClass.h"

namespace {
// More types than any check carries: a larger stored size is a damaged stream.
constexpr int kMaxStoredCapacity = 1 << 16;
}  // namespace

QOR_DEFINE_CLASS(cdata_tDArray, "QORObject", 75)

cdata_tDArray::cdata_tDArray(int n)
    : capacity_(std::max(n, 1)), length_(std::max(n, 0)), data_(new int[static_cast<size_t>(capacity_)]()) {}

cdata_tDArray::cdata_tDArray(const cdata_tDArray& other)
    : QORObject(other),
      capacity_(other.capacity_),
      length_(other.length_),
      data_(new int[static_cast<size_t>(capacity_)]()) {
    // Only the used elements are copied; the zero-filled rest of the block keeps the source's
    // capacity.
    std::copy(other.data_, other.data_ + length_, data_);
}

cdata_tDArray& cdata_tDArray::operator=(const cdata_tDArray& other) {
    if (this == &other) return *this;
    // The new block is allocated and filled before the old one is released, so a failed allocation
    // leaves this array unchanged.
    int* block = new int[static_cast<size_t>(other.capacity_)]();
    std::copy(other.data_, other.data_ + other.length_, block);
    delete[] data_;
    data_ = block;
    capacity_ = other.capacity_;
    length_ = other.length_;
    return *this;
}

// Reads capacity, length and elements in the order storer writes them. Sizes are checked before
// allocation: capacity 2 with length 3, for instance, marks the stream as bad.
cdata_tDArray::cdata_tDArray(QORIStream& in) : QORObject(in) {
    int capacity = 0;
    int length = 0;
    in >> capacity >> length;
    if (in.error() == 0 && (length < 0 || capacity < length || capacity > kMaxStoredCapacity)) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    }
    if (in.error() != 0) {
        // A block is allocated even after a failed read, so the object still owns valid storage.
        data_ = new int[1]();
        return;
    }
    capacity_ = std::max(capacity, 1);
    data_ = new int[static_cast<size_t>(capacity_)]();
    for (int i = 0; i < length && in.error() == 0; ++i) in >> data_[i];
    // An error among the elements empties the array rather than exposing a partly read one.
    length_ = in.error() == 0 ? length : 0;
}

cdata_tDArray::~cdata_tDArray() { delete[] data_; }

void cdata_tDArray::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << capacity_ << length_;
    for (int i = 0; i < length_; ++i) out << data_[i];
}

QORObject* cdata_tDArray::copy() const { return new (std::nothrow) cdata_tDArray(*this); }

void cdata_tDArray::print_on(QOROStream& out) const {
    std::string text = "cdata_tDArray size = " + std::to_string(length_) + "   allocated = " +
                       std::to_string(capacity_) + "\n{\n";
    for (int i = 0; i < length_; ++i) {
        text += "Member (" + std::to_string(i) + ") " + std::to_string(data_[i]) + " \n";
    }
    text += "}\n";
    qor_write_plain(out, text.c_str());
}

void cdata_tDArray::set_length(int n) {
    if (n < 0) n = 0;
    if (n > capacity_) {
        // Doubling keeps repeated appends cheap: from capacity 4, length 5 gives 8, while length
        // 20 gives exactly 20.
        int grown = capacity_ * 2;
        if (grown < n) grown = n;
        int* block = new int[static_cast<size_t>(grown)]();
        std::copy(data_, data_ + length_, block);
        delete[] data_;
        data_ = block;
        capacity_ = grown;
    }
    length_ = n;
}

// Inserting 9 at 1 into 1, 2, 3 gives 1, 9, 2, 3. An index at or past the end extends the array
// instead: index 5 on length 3 makes the length 6. Negative indices are ignored.
void cdata_tDArray::insert_at(int i, int v) {
    if (i < 0) return;
    if (i < length_) {
        const int old = length_;
        set_length(length_ + 1);
        // Runs from the top down so that each value is moved before its slot is overwritten.
        for (int k = old; k > i; --k) data_[k] = data_[k - 1];
    } else {
        set_length(i + 1);
    }
    data_[i] = v;
}

// Closes the gap and keeps the order of the remaining elements; the capacity stays as it was.
void cdata_tDArray::remove_at(int i) {
    if (i < 0 || i >= length_) return;
    for (int k = i; k + 1 < length_; ++k) data_[k] = data_[k + 1];
    --length_;
}

bool cdata_tDArray::contains(int v) const {
    for (int i = 0; i < length_; ++i) {
        if (data_[i] == v) return true;
    }
    return false;
}

// Each call resumes after the last match. A failed search leaves the position alone, so a matching
// element appended later can still be found.
bool cdata_tDArray::Finder::next() {
    for (int i = position_ + 1; i < array_->length(); ++i) {
        if (array_->at(i) == value_) {
            position_ = i;
            return true;
        }
    }
    return false;
}
