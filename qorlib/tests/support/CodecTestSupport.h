// Helpers for the codec and object-stream tests: a growable in-memory sink
// that can seek back (as header streams do at close), hexadecimal views of
// bytes, and the encoder/decoder pairs on memory.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "QORStream.h"

class StringSink : public ByteSink {
public:
    int tell() override { return static_cast<int>(pos_); }
    int seek(int pos) override {
        if (pos < 0 || static_cast<size_t>(pos) > bytes.size()) return -1;
        pos_ = static_cast<size_t>(pos);
        return 0;
    }
    void put(char c) override { write(&c, 1); }
    int write(const char* buffer, int n) override {
        if (error_ != 0 || n <= 0) return 0;
        if (fail_after >= 0 && bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(fail_after)) {
            set_error_if_none(28);  // no space left
            return 0;
        }
        if (pos_ + static_cast<size_t>(n) > bytes.size()) bytes.resize(pos_ + static_cast<size_t>(n));
        bytes.replace(pos_, static_cast<size_t>(n), buffer, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return n;
    }
    void close() override { ++closes; }
    void flush() override { ++flushes; }

    std::string bytes;
    int fail_after = -1;  // bytes after which writes fail
    int closes = 0;
    int flushes = 0;

private:
    size_t pos_ = 0;
};

// "80 0A FF": the bytes as upper-case hexadecimal pairs.
inline std::string hex(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!out.empty()) out += ' ';
        out += pair;
    }
    return out;
}

// The bytes of "80 0A FF".
inline std::string unhex(const std::string& text) {
    std::string out;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i + 2 > text.size()) break;
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

// Bytes an encoder of type Enc writes when given to f.
template <class Enc>
std::string encoded(const std::function<void(QOROStream&)>& f) {
    StringSink sink;
    {
        Enc enc(&sink);
        f(enc);
    }
    return sink.bytes;
}

// A decoder over a copy of some bytes, with the reader it stands on.
template <class Dec>
struct Decoding {
    template <class... Args>
    explicit Decoding(const std::string& data, Args... args)
        : bytes(data), reader(bytes.data(), static_cast<int>(bytes.size())), dec(&reader, args...) {}
    std::string bytes;
    ByteReader reader;
    Dec dec;
};
