// Enclosures: a named block of bytes holding a whole binary object stream, kept
// inside another object and stored with it, so that a model can carry and copy
// data of classes it does not interpret without decoding it. The bytes are
// read through input_stream and replaced through output_stream, whose close
// hands the written bytes to the enclosure.
#pragma once
#include <memory>

#include "ByteBuffer.h"
#include "HeaderOStream.h"
#include "QORObject.h"
#include "QORString.h"

class ByteReader;
class ChainWriter;
class HeaderIStream;
class QOREnclosure;

class Enclosure : public QORObject {
    QOR_DECLARE_CLASS(Enclosure)
public:
    Enclosure() = default;
    Enclosure(const Enclosure&) = default;
    explicit Enclosure(QORIStream& in) : QORObject(in) {}

    void storer(QOROStream& out) const override { QORObject::storer(out); }
    QORObject* copy() const override = 0;

    // A stream over the enclosed bytes; it stays valid until the bytes are replaced.
    virtual QORIStream* input_stream() = 0;
    // A stream whose bytes replace the enclosed ones when it is closed. The
    // enclosure deletes it at close: the caller never does.
    virtual QOROStream* output_stream() = 0;
    virtual QORString* name() = 0;
    virtual void set_name(const QORString& name) = 0;
    // A copy of the enclosed bytes for the caller to delete; null when there are none.
    virtual ByteBuffer* data_copy() const = 0;
};

// The binary stream of an enclosure: closing it finishes the enclosure, which
// takes the bytes and deletes this stream.
class EnclosureOStream : public BinaryOStream {
public:
    EnclosureOStream(QOREnclosure* owner, ByteSink* sink, bool owns_sink, int index_size = 1, int version = -1);
    ~EnclosureOStream() override;

    void close() override;

private:
    QOREnclosure* owner_;
};

class QOREnclosure : public Enclosure {
    QOR_DECLARE_CLASS(QOREnclosure)
public:
    static constexpr int kNameVersion = 90;

    QOREnclosure();
    explicit QOREnclosure(const QORString& name);
    QOREnclosure(const QOREnclosure& other);
    QOREnclosure& operator=(const QOREnclosure&) = delete;
    explicit QOREnclosure(QORIStream& in);
    ~QOREnclosure() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // On an enclosure without bytes the stream is in error (9995).
    QORIStream* input_stream() override;
    QOROStream* output_stream() override;
    QORString* name() override { return &name_; }
    void set_name(const QORString& name) override { name_ = name; }
    ByteBuffer* data_copy() const override;
    // Run by the output stream's close: the written bytes become the data. A
    // stream that failed leaves the data as it was.
    virtual void finish();

    // The enclosed bytes; null when there are none.
    const ByteBuffer* data() const { return data_.get(); }
    const QORString& name_text() const { return name_; }

private:
    void drop_input();

    QORString name_;
    std::unique_ptr<ChainWriter> chain_writer_;
    std::unique_ptr<EnclosureOStream> output_;
    std::unique_ptr<ByteReader> reader_;
    std::unique_ptr<HeaderIStream> input_;
    std::unique_ptr<ByteBuffer> data_;
    // The name object read from a stream. Later records of the same stream may
    // refer back to it, so it lives as long as the enclosure.
    std::unique_ptr<QORString> name_as_read_;
};
