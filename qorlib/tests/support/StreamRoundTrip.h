// Objects through real header streams in memory: written as "@QOR-ASCII:" text
// or "@QOR-BIN:" binary and read back, for the round-trip tests of storers and
// read constructors.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORObject.h"
#include "CodecTestSupport.h"

namespace roundtrip {

// The bytes of a stream (version -1: the highest its classes need) given to f.
inline std::string write(bool binary, const std::function<void(QOROStream&)>& f, int version = -1) {
    StringSink sink;
    {
        std::unique_ptr<HeaderOStream> out;
        if (binary) {
            out = std::make_unique<BinaryOStream>(&sink, false, 1, version);
        } else {
            out = std::make_unique<QOROFileStream>(&sink, false, 1, version);
        }
        f(*out);
        out->close();
    }
    return sink.bytes;
}

// A record of a registered class whose body the test writes itself: older
// stored forms and damaged ones.
class Record : public QORObject {
public:
    Record(ClassDescriptor* d, std::function<void(QOROStream&)> body) : d_(d), body_(std::move(body)) {}
    ClassDescriptor* class_descriptor() const override { return d_; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        body_(out);
    }

private:
    ClassDescriptor* d_;
    std::function<void(QOROStream&)> body_;
};

inline std::string write_object(bool binary, const QORObject* ob, int version = -1) {
    return write(binary, [&](QOROStream& o) { o << ob; }, version);
}

// A header stream over a copy of some bytes.
struct Reading {
    explicit Reading(const std::string& data)
        : bytes(data), reader(bytes.data(), static_cast<int>(bytes.size())), in(&reader, false) {}
    std::string bytes;
    ByteReader reader;
    HeaderIStream in;
};

// The first object of the bytes, of class T (null when it is not one), and the
// error the stream ended with.
template <class T>
struct ReadBack {
    std::unique_ptr<T> object;
    int error = 0;
};

template <class T>
ReadBack<T> read_object(const std::string& bytes) {
    Reading r(bytes);
    ReadBack<T> back;
    std::unique_ptr<QORObject> ob(r.in.read_object(T::descriptor()));
    back.error = r.in.error();
    if (auto* typed = dynamic_cast<T*>(ob.get())) {
        ob.release();
        back.object.reset(typed);
    }
    return back;
}

template <class T>
ReadBack<T> round_trip(bool binary, const QORObject* ob, int version = -1) {
    return read_object<T>(write_object(binary, ob, version));
}

}  // namespace roundtrip
