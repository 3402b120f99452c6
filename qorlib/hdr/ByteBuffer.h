// ByteSpan: a view of a byte range it does not own. ByteBuffer: the growable block
// of bytes behind memory streams and block codecs; it either owns its block or
// views a fixed block given by the caller.
#pragma once

class ByteSpan {
public:
    ByteSpan() = default;
    ByteSpan(void* data, int length) : data_(static_cast<unsigned char*>(data)), length_(length) {}
    ByteSpan(const ByteSpan&) = default;
    ByteSpan& operator=(const ByteSpan&) = default;
    virtual ~ByteSpan() = default;

    unsigned char* data() const { return data_; }
    char* chars() const { return reinterpret_cast<char*>(data_); }
    int length() const { return length_; }

protected:
    unsigned char* data_ = nullptr;
    int length_ = 0;
};

class ByteBuffer : public ByteSpan {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(int size);          // owned block of size bytes
    ByteBuffer(void* memory, int size);     // fixed: views the caller's memory
    ByteBuffer(const ByteBuffer& other);    // owns a copy; keeps size, capacity, fixed
    explicit ByteBuffer(const ByteSpan& view);  // owns a copy of the viewed bytes
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer() override;

    // Makes the size n, growing (keeping the bytes) when needed and allowed.
    // False, with nothing changed, when a fixed block is too small, n is negative
    // or memory runs out.
    bool resize(int n);
    // Gives up the owned block (free it with ByteBuffer::free_block); the buffer
    // still views it and is no longer fixed. Null when nothing was owned.
    unsigned char* detach();
    static void free_block(unsigned char* block) { delete[] block; }

    int size() const { return length_; }
    int capacity() const { return capacity_; }
    bool is_fixed() const { return fixed_; }
    bool owns_block() const { return owned_ != nullptr; }

private:
    void swap(ByteBuffer& other) noexcept;
    unsigned char* owned_ = nullptr;
    int capacity_ = 0;
    bool fixed_ = false;
};
