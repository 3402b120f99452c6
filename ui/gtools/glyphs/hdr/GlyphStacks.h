// The working stacks a glyph cursor and a canvas root keep: placements,
// matrices, visibility flags and toolkits. They are never stored, so they are
// plain vectors (the streamed stacks of the collections are GlyphArrayStack). The
// top is the last element; a stack points to its pointer elements and owns
// none of them.
#pragma once
#include <cstddef>
#include <vector>

#include "Matrix.h"

class GlyphOffset;
class GlyphToolkit;

template <typename T>
class GlyphWorkStack {
public:
    void push(const T& value) { items_.push_back(value); }
    // The caller checks is_empty first.
    T pop() {
        T value = items_.back();
        items_.pop_back();
        return value;
    }
    const T& top() const { return items_.back(); }
    bool is_empty() const { return items_.empty(); }
    int size() const { return static_cast<int>(items_.size()); }
    void clear() { items_.clear(); }
    // Bottom first.
    const std::vector<T>& items() const { return items_; }

private:
    std::vector<T> items_;
};

class GlyphOffsetPtrStack : public GlyphWorkStack<GlyphOffset*> {};
class Matrix44Stack : public GlyphWorkStack<Matrix44> {};
class intStack : public GlyphWorkStack<int> {};
class GlyphToolkitPtrStack : public GlyphWorkStack<GlyphToolkit*> {};
