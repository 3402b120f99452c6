// An output stream that hands every write to the type encoder it holds: the
// common part of the header and plain text streams.
#pragma once
#include <memory>

#include "QOROStream.h"

class TypeEncoder;

class EncoderOStream : public QOROStream {
public:
    ~EncoderOStream() override;
    EncoderOStream(const EncoderOStream&) = delete;
    EncoderOStream& operator=(const EncoderOStream&) = delete;

    const char* name() const override;
    void set_error(int code) override;
    int error() const override;
    int* error_ref() override;
    int needed_version() const override;

    int copy_from(ByteSource& source, int n) override;
    int copy_char_from(ByteSource& source) override;
    void put(char c) override;
    int write(const char* buffer, int n) override;
    void store(const QORObject& ob) override;
    QOROStream& operator<<(const QORObject* ob) override;
    QOROStream& operator<<(const ByteBuffer& block) override;
    QOROStream& operator<<(const char* text) override;
    QOROStream& operator<<(float v) override;
    QOROStream& operator<<(double v) override;
    QOROStream& operator<<(long v) override;
    QOROStream& operator<<(int v) override;
    void note_version(int v) override;

    TypeEncoder* encoder() const { return encoder_.get(); }

protected:
    EncoderOStream();
    // Whether writes still reach the encoder; a closed stream drops them.
    virtual bool writable() const { return encoder_ != nullptr; }
    std::unique_ptr<TypeEncoder> encoder_;
};
