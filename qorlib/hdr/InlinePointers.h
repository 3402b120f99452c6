#pragma once
// A short list of pointers held inline, spilling to the heap only past N: a
// snapshot to walk while the objects told may change the list it was taken from.
#include <array>
#include <cstddef>
#include <vector>

template <class T, std::size_t N = 8>
class InlinePointers {
public:
    void push_back(T* p) {
        if (count_ < N) {
            inline_[count_] = p;
        } else {
            spill_.push_back(p);
        }
        ++count_;
    }
    std::size_t size() const { return count_; }
    T* operator[](std::size_t i) const { return i < N ? inline_[i] : spill_[i - N]; }

private:
    std::array<T*, N> inline_{};
    std::vector<T*> spill_;
    std::size_t count_ = 0;
};
