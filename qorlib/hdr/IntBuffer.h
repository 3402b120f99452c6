// IntBuffer: the plain growable array of ints for frame numbers, indexes and
// other small lists. Slots from the length up to the capacity hold 0. Not a
// registered class and never streamed.
#pragma once

struct IntBuffer {
    // Starts with room for 8 ints.
    IntBuffer();
    // Exactly as large as the other's contents: capacity equals its length.
    IntBuffer(const IntBuffer& other);
    IntBuffer& operator=(const IntBuffer& other);
    ~IntBuffer();

    // The i-th int; 0 when i is negative or not below the length.
    int at(int i) const;
    // Grows first when full; nothing is stored when memory runs out.
    void append(int v);
    // Doubles the capacity (8 when it was 0); false when memory runs out.
    bool grow();

    int* data = nullptr;
    unsigned length = 0;
    unsigned capacity = 0;
};
