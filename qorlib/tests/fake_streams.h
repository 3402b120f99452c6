// Token streams for tests of storers and read constructors: the output side
// records what a storer writes, the input side replays a list of tokens. No
// codec is involved; objects travel as pointers.
#pragma once
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "QORIStream.h"
#include "QOROStream.h"
#include "QORObject.h"

namespace fake {

// A run of characters from write() or a C string; put() makes a Char instead, so the two stay
// distinguishable in comparisons.
struct Chars {
    std::string bytes;
    bool operator==(const Chars&) const = default;
};
struct Char {
    char c;
    bool operator==(const Char&) const = default;
};
// Compares by address, not by content, and does not own the object.
struct Ref {
    const QORObject* ob;
    bool operator==(const Ref&) const = default;
};
using Token = std::variant<int, long, double, Chars, Char, Ref>;

class OStream : public QOROStream {
public:
    std::vector<Token> tokens;
    int stored_in_place = 0;

    // Embedded objects are flattened: their tokens join the same list without a marker, and only
    // the counter shows that store was used.
    void store(const QORObject& ob) override {
        ++stored_in_place;
        ob.storer(*this);
    }
    // Records the pointer without calling the object's storer, so the object must outlive any
    // replay of the tokens.
    QOROStream& operator<<(const QORObject* ob) override {
        tokens.emplace_back(Ref{ob});
        return *this;
    }
    QOROStream& operator<<(const ByteBuffer&) override { return *this; }
    QOROStream& operator<<(const char* text) override {
        tokens.emplace_back(Chars{text ? text : ""});
        return *this;
    }
    // Floats become double tokens, so a test should expect the widened value: 0.5f equals 0.5, but
    // 0.1f does not equal 0.1.
    QOROStream& operator<<(float v) override { return *this << static_cast<double>(v); }
    QOROStream& operator<<(double v) override {
        tokens.emplace_back(v);
        return *this;
    }
    QOROStream& operator<<(long v) override {
        tokens.emplace_back(v);
        return *this;
    }
    QOROStream& operator<<(int v) override {
        tokens.emplace_back(v);
        return *this;
    }
    void note_version(int) override {}
    void put(char c) override { tokens.emplace_back(Char{c}); }
    // n must not be negative, as the cast would turn it into a huge length.
    int write(const char* p, int n) override {
        tokens.emplace_back(Chars{std::string(p, static_cast<size_t>(n))});
        return n;
    }
    // Everything written as characters, concatenated.
    std::string text() const {
        std::string s;
        // Only Chars tokens are joined; a character sent through put() is not included.
        for (const Token& t : tokens)
            if (auto* c = std::get_if<Chars>(&t)) s += c->bytes;
        return s;
    }
};

class IStream : public QORIStream {
public:
    // The default version passes every version test in QORDLL's read constructor, so its optional
    // fields are all expected among the tokens.
    explicit IStream(std::vector<Token> t, int version = 161) : tokens_(t.begin(), t.end()), version_(version) {}

    int registered = 0;

    const char* name() const override { return "fake"; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }

    // Reads from a single Chars token and keeps the rest: 2 characters from "abc" leave "c".
    // Asking for 5 returns 3, removes the token and sets the error, even if more Chars follow. The
    // buffer gets no terminating null.
    int read(char* buffer, int n) override {
        auto* c = front<Chars>();
        if (c == nullptr) return 0;
        int got = 0;
        while (got < n && !c->bytes.empty()) {
            buffer[got++] = c->bytes.front();
            c->bytes.erase(0, 1);
        }
        if (c->bytes.empty()) tokens_.pop_front();
        if (got < n) set_error_if_none(-1);
        return got;
    }
    void get(char& c) override {
        c = '\0';
        // Takes a Char token or the next character of a Chars token, so text written as a string
        // can be read one character at a time. The error is tested here because this branch does
        // not go through front().
        if (error_ == 0 && !tokens_.empty() && std::holds_alternative<Char>(tokens_.front())) {
            c = std::get<Char>(tokens_.front()).c;
            tokens_.pop_front();
        } else if (auto* cs = front<Chars>()) {
            c = cs->bytes.front();
            cs->bytes.erase(0, 1);
            if (cs->bytes.empty()) tokens_.pop_front();
        }
    }
    // Returns the stored pointer itself and does not check the requested class. A stored null
    // comes back without an error, while a token of another type sets one. If both the stored
    // object's owner and the reader delete it, it is freed twice, so a test must keep one owner.
    QORObject* read_object(ClassDescriptor*) override {
        auto* r = front<Ref>();
        if (r == nullptr) return nullptr;
        auto* ob = const_cast<QORObject*>(r->ob);
        tokens_.pop_front();
        return ob;
    }
    QORIStream& operator>>(ByteBuffer&) override { return *this; }
    // Gives an empty string and takes no token.
    QORIStream& read_cstring(char* buffer, std::size_t capacity) override {
        if (capacity > 0) buffer[0] = '\0';
        return *this;
    }
    QORIStream& operator>>(float& v) override {
        double d = 0;
        *this >> d;
        v = static_cast<float>(d);
        return *this;
    }
    QORIStream& operator>>(double& v) override {
        v = 0;
        if (auto* d = front<double>()) {
            v = *d;
            tokens_.pop_front();
        }
        return *this;
    }
    // Types must match exactly: an int token read as long yields 0, sets the error and stays in
    // the queue.
    QORIStream& operator>>(long& v) override {
        v = 0;
        if (auto* d = front<long>()) {
            v = *d;
            tokens_.pop_front();
        }
        return *this;
    }
    QORIStream& operator>>(int& v) override {
        v = 0;
        if (auto* d = front<int>()) {
            v = *d;
            tokens_.pop_front();
        }
        return *this;
    }
    QORObject* register_object(QORObject* ob) override {
        ++registered;
        return ob;
    }
    int version() const override { return version_; }
    void set_version(int v) override { version_ = v; }
    // Zero after a read shows that the reader took everything the storer wrote.
    size_t left() const { return tokens_.size(); }

private:
    // The next token when it has type T; otherwise the stream ends in error.
    template <class T>
    T* front() {
        // After the first error nothing more is read, so later fields come back as zero or null. A
        // returned pointer is valid only until its token is popped.
        if (error_ != 0) return nullptr;
        if (!tokens_.empty())
            if (auto* t = std::get_if<T>(&tokens_.front())) return t;
        set_error_if_none(-1);
        return nullptr;
    }
    std::deque<Token> tokens_;
    int version_;
    int error_ = 0;
};

}  // namespace fake
