// Minimal typed streams for tests of storers and read constructors before the
// real codecs exist: ints, longs and reals as raw little-endian bytes, byte
// blocks as an int length and the bytes, all on a chain of memory blocks.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ByteChain.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORObject.h"

// Everything goes into one chain writer without tags or separators, so a reader must ask for the
// same types in the same order. Errors are the sink's own.
class FakeOStream : public QOROStream {
public:
    const char* name() const override { return nullptr; }
    void set_error(int code) override { sink_.set_error(code); }
    int error() const override { return sink_.error(); }
    int* error_ref() override { return sink_.error_ref(); }
    void put(char c) override { sink_.put(c); }
    int write(const char* b, int n) override { return sink_.write(b, n); }
    // Adds no record header: the object's storer alone decides what is written.
    void store(const QORObject& ob) override { ob.storer(*this); }
    // Object pointers leave no bytes, so a storer's references to other objects are missing from
    // the output.
    QOROStream& operator<<(const QORObject*) override { return *this; }
    // The int length goes first, as FakeIStream's block read expects; an empty block is just a
    // zero length.
    QOROStream& operator<<(const ByteBuffer& block) override {
        *this << block.length();
        sink_.write(block.chars(), block.length());
        return *this;
    }
    QOROStream& operator<<(const char* text) override {
        sink_.write(text, static_cast<int>(std::strlen(text)));
        return *this;
    }
    QOROStream& operator<<(float v) override { return raw(v); }
    QOROStream& operator<<(double v) override { return raw(v); }
    QOROStream& operator<<(long v) override { return raw(v); }
    QOROStream& operator<<(int v) override { return raw(v); }
    void note_version(int) override {}

    // Everything written so far.
    std::string bytes() {
        const int n = sink_.size();
        std::string out(static_cast<size_t>(n), '\0');
        int at = 0;
        // Stops at the sink's size as well as at the chain's end, and takes no more of a block
        // than is still missing, so the copy stays inside out.
        for (const ChainBlock* b = sink_.first_block(); b && at < n; b = b->next) {
            const int k = std::min(b->length, n - at);
            std::memcpy(out.data() + at, b->bytes(), static_cast<size_t>(k));
            at += k;
        }
        return out;
    }

private:
    template <class T>
    QOROStream& raw(T v) {
        sink_.write(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    ChainWriter sink_;
};

class FakeIStream : public QORIStream {
public:
    // source_ points into bytes_, so bytes_ must stay declared, and so built, before it.
    explicit FakeIStream(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_.data(), static_cast<int>(bytes_.size())) {}
    const char* name() const override { return nullptr; }
    void set_error(int code) override { source_.set_error(code); }
    int error() const override { return source_.error(); }
    int* error_ref() override { return source_.error_ref(); }
    int read(char* b, int n) override { return source_.read(b, n); }
    QORObject* read_object(ClassDescriptor*) override { return nullptr; }
    QORIStream& operator>>(ByteBuffer& block) override {
        int n = 0;
        *this >> n;
        if (error() != 0) return *this;
        // The length is checked against what is left before the buffer is resized, so a damaged
        // one causes no large allocation. A negative length or a refused resize ends in the same
        // error.
        if (n < 0 || n > source_.available() || !block.resize(n)) {
            set_error_if_none(9997);
            return *this;
        }
        source_.read(block.chars(), n);
        return *this;
    }
    QORIStream& read_cstring(char* buffer, std::size_t capacity) override {
        // Takes nothing from the source: the caller just gets an empty string.
        if (capacity > 0) buffer[0] = '\0';
        return *this;
    }
    QORIStream& operator>>(float& v) override { return raw(v); }
    QORIStream& operator>>(double& v) override { return raw(v); }
    QORIStream& operator>>(long& v) override { return raw(v); }
    QORIStream& operator>>(int& v) override { return raw(v); }
    QORObject* register_object(QORObject* ob) override {
        ++registered_;
        return ob;
    }
    // Stays the same whatever a caller sets, since set_version drops its argument.
    int version() const override { return 161; }
    void set_version(int) override {}
    int registered() const { return registered_; }
    int left() const { return source_.available(); }

private:
    template <class T>
    QORIStream& raw(T& v) {
        // Cleared first, so that a read delivering nothing leaves zero, not the caller's old
        // value.
        v = T();
        source_.read(reinterpret_cast<char*>(&v), sizeof v);
        return *this;
    }
    std::string bytes_;
    ByteReader source_;
    int registered_ = 0;
};
