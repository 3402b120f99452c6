// An input stream that hands every read to the type decoder it holds: the
// common part of the header and plain text streams.
#pragma once
#include <memory>

#include "QORIStream.h"

class TypeDecoder;

class DecoderIStream : public QORIStream {
public:
    ~DecoderIStream() override;
    DecoderIStream(const DecoderIStream&) = delete;
    DecoderIStream& operator=(const DecoderIStream&) = delete;

    const char* name() const override;
    void set_error(int code) override;
    int error() const override;
    int* error_ref() override;
    void drop_lookahead() override;
    int lookahead_count() const override;
    int copy_to(ByteSink& sink, int n) override;
    int copy_char_to(ByteSink& sink) override;
    void get(char& c) override;
    int read(char* buffer, int n) override;

    QORObject* read_object(ClassDescriptor* requested) override;
    QORObject* read_object_into(ClassDescriptor* d, void* storage, PlaceFunction place, bool& in_place) override;
    bool read_int_record(const ClassDescriptor* d, int objects, int* values, int n) override;
    using QORIStream::operator>>;
    QORIStream& operator>>(ByteBuffer& block) override;
    QORIStream& read_cstring(char* buffer, std::size_t capacity) override;
    QORIStream& operator>>(float& v) override;
    QORIStream& operator>>(double& v) override;
    QORIStream& operator>>(long& v) override;
    QORIStream& operator>>(int& v) override;
    QORObject* register_object(QORObject* ob) override;
    int version() const override;
    void set_version(int v) override;
    int max_string_length() const override;
    int set_max_string_length(int n) override;
    bool last_read_was_back_reference() const override;

    TypeDecoder* decoder() const { return decoder_.get(); }

protected:
    DecoderIStream();
    // Set by the constructor of the derived stream, never null afterwards.
    std::unique_ptr<TypeDecoder> decoder_;
};
