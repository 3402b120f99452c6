#include "ByteBuffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace {
unsigned char* allocate(int n) {
    return n > 0 ? new (std::nothrow) unsigned char[static_cast<std::size_t>(n)] : nullptr;
}
}  // namespace

ByteBuffer::ByteBuffer(int size) {
    owned_ = allocate(size);
    if (owned_ != nullptr) {
        data_ = owned_;
        length_ = capacity_ = size;
    }
}

ByteBuffer::ByteBuffer(void* memory, int size) : fixed_(true) {
    if (memory != nullptr && size > 0) {
        data_ = static_cast<unsigned char*>(memory);
        length_ = capacity_ = size;
    }
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteSpan(), fixed_(other.fixed_) {
    owned_ = allocate(other.capacity_);
    if (owned_ != nullptr) {
        std::memcpy(owned_, other.data_, static_cast<std::size_t>(other.capacity_));
        data_ = owned_;
        capacity_ = other.capacity_;
        length_ = other.length_;
    }
}

ByteBuffer::ByteBuffer(const ByteSpan& view) {
    owned_ = allocate(view.length());
    if (owned_ != nullptr && view.data() != nullptr) {
        std::memcpy(owned_, view.data(), static_cast<std::size_t>(view.length()));
        data_ = owned_;
        length_ = capacity_ = view.length();
    } else {
        delete[] owned_;
        owned_ = nullptr;
    }
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other) {
        ByteBuffer copy(other);
        swap(copy);
    }
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        ByteBuffer taken(std::move(other));
        swap(taken);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { delete[] owned_; }

void ByteBuffer::swap(ByteBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(length_, other.length_);
    std::swap(owned_, other.owned_);
    std::swap(capacity_, other.capacity_);
    std::swap(fixed_, other.fixed_);
}

bool ByteBuffer::resize(int n) {
    if (n < 0) {
        return false;
    }
    if (data_ == nullptr) {
        if (n == 0) {
            length_ = 0;
            return true;
        }
        unsigned char* block = allocate(n);
        if (block == nullptr) {
            return false;
        }
        owned_ = data_ = block;
        length_ = capacity_ = n;
        return true;
    }
    if (capacity_ >= n) {
        length_ = n;
        return true;
    }
    if (fixed_) {
        return false;
    }
    unsigned char* block = allocate(n);
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block, data_, static_cast<std::size_t>(capacity_));
    delete[] owned_;
    owned_ = data_ = block;
    length_ = capacity_ = n;
    return true;
}

unsigned char* ByteBuffer::detach() {
    unsigned char* block = owned_;
    owned_ = nullptr;
    fixed_ = false;
    return block;
}
