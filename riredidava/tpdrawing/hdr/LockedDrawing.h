// A drawing of the drawing object provider locked for one scope: the drawing
// the id gives, or with LockedDrawingAs<Drawing> the painted drawing behind
// it; null when the id gives none of that kind.
#pragma once
#include "DrawingObjectProvider.h"
#include "ProvidedDrawing.h"

template <class T>
class LockedDrawingAs {
public:
    explicit LockedDrawingAs(int id)
        : id_(id), drawing_(id >= 0 ? dynamic_cast<T*>(lock_drawing(id)) : nullptr) {}
    ~LockedDrawingAs() {
        if (id_ >= 0) unlock_drawing(id_);
    }
    LockedDrawingAs(const LockedDrawingAs&) = delete;
    LockedDrawingAs& operator=(const LockedDrawingAs&) = delete;

    T* get() const { return drawing_; }
    T* operator->() const { return drawing_; }
    explicit operator bool() const { return drawing_ != nullptr; }

private:
    int id_;
    T* drawing_;
};

using LockedDrawing = LockedDrawingAs<ProvidedDrawing>;
