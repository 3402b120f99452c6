// A growable array that keeps up to N elements inside itself: line profiles
// have a few intervals, and a stroke copied every frame should not allocate
// for each of its profiles.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

template <class T, std::size_t N>
class SmallArray {
public:
    SmallArray() = default;
    SmallArray(const SmallArray& o) { copy_in(o.data_, o.size_); }
    SmallArray(SmallArray&& o) noexcept { take(o); }
    SmallArray& operator=(const SmallArray& o) {
        if (this != &o) copy_in(o.data_, o.size_);
        return *this;
    }
    SmallArray& operator=(SmallArray&& o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    ~SmallArray() { release(); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& front() { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[size_ - 1]; }

    void clear() {
        std::destroy(begin(), end());
        size_ = 0;
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        T* fresh = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        std::uninitialized_move(begin(), end(), fresh);
        std::destroy(begin(), end());
        free_heap();
        data_ = fresh;
        capacity_ = n;
    }
    template <class It>
    void assign(It first, It last) {
        copy_in(first, static_cast<std::size_t>(last - first));
    }
    void assign(std::size_t n, const T& v) {
        clear();
        reserve(n);
        std::uninitialized_fill_n(data_, n, v);
        size_ = n;
    }
    void push_back(const T& v) {
        if (size_ == capacity_) reserve(capacity_ * 2);
        ::new (static_cast<void*>(data_ + size_)) T(v);
        ++size_;
    }
    // Builds an element at the end: make constructs one at the address it is
    // given and answers whether it did.
    template <class Make>
    bool emplace_back_with(Make make) {
        if (size_ == capacity_) reserve(capacity_ * 2);
        if (!make(static_cast<void*>(data_ + size_))) return false;
        ++size_;
        return true;
    }
    // The tail moves up one place and the copy goes in the gap: a rotation
    // through the whole tail cost a general algorithm's call for every cut of
    // every profile a piece's table blends.
    void insert(T* pos, const T& v) {
        const std::size_t at = static_cast<std::size_t>(pos - data_);
        const T copy(v);
        if (at == size_) {
            push_back(copy);
            return;
        }
        if (size_ == capacity_) reserve(capacity_ * 2);
        ::new (static_cast<void*>(data_ + size_)) T(std::move(data_[size_ - 1]));
        std::move_backward(data_ + at, data_ + size_ - 1, data_ + size_);
        ++size_;
        data_[at] = copy;
    }
    void erase(T* pos) {
        std::move(pos + 1, end(), pos);
        std::destroy_at(data_ + size_ - 1);
        --size_;
    }
    void resize(std::size_t n) {
        while (size_ > n) std::destroy_at(data_ + --size_);
        reserve(n);
        while (size_ < n) ::new (static_cast<void*>(data_ + size_++)) T();
    }

private:
    // n elements from from, assign's and the copies': a copy counts them by
    // the other array's size, as the count from two pointers cost a division
    // for every copy of every profile table's bands.
    template <class It>
    void copy_in(It from, std::size_t n) {
        clear();
        reserve(n);
        std::uninitialized_copy(from, from + n, data_);
        size_ = n;
    }
    T* inline_data() { return std::launder(reinterpret_cast<T*>(storage_)); }
    void free_heap() {
        if (data_ != inline_data()) ::operator delete(data_, std::align_val_t(alignof(T)));
    }
    void release() {
        std::destroy(begin(), end());
        free_heap();
        data_ = inline_data();
        size_ = 0;
        capacity_ = N;
    }
    // Leaves o empty and inline.
    void take(SmallArray& o) {
        if (o.data_ != o.inline_data()) {
            data_ = o.data_;
            size_ = o.size_;
            capacity_ = o.capacity_;
        } else {
            std::uninitialized_move(o.begin(), o.end(), data_);
            size_ = o.size_;
            std::destroy(o.begin(), o.end());
        }
        o.data_ = o.inline_data();
        o.size_ = 0;
        o.capacity_ = N;
    }

    alignas(T) unsigned char storage_[N * sizeof(T)];
    T* data_ = inline_data();
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};
