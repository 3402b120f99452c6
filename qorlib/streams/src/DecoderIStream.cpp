/*
 * Presents a decoder as an input stream by passing calls on to decoder_. Position, lookahead,
 * version and error state are therefore the decoder's own, and this class adds no checks or
 * buffering. The extraction operators return this stream instead of the decoder, so a chained read
 * keeps going through the outer object.
 */
#include "DecoderIStream.h"

#include "TypeDecoder.h"

// No decoder is made in this constructor. decoder_ has to point to one before any other method is
// called, because the forwarding calls follow it without a null test.
DecoderIStream::DecoderIStream() = default;
DecoderIStream::~DecoderIStream() = default;

const char* DecoderIStream::name() const { return decoder_->name(); }
void DecoderIStream::set_error(int code) { decoder_->set_error(code); }
int DecoderIStream::error() const { return decoder_->error(); }
// The reference is to the decoder's error variable, so a change made through it is what error()
// reports next.
int* DecoderIStream::error_ref() { return decoder_->error_ref(); }
void DecoderIStream::drop_lookahead() { decoder_->drop_lookahead(); }
int DecoderIStream::lookahead_count() const { return decoder_->lookahead_count(); }
int DecoderIStream::copy_to(ByteSink& sink, int n) { return decoder_->copy_to(sink, n); }
int DecoderIStream::copy_char_to(ByteSink& sink) { return decoder_->copy_char_to(sink); }
void DecoderIStream::get(char& c) { decoder_->get(c); }
int DecoderIStream::read(char* buffer, int n) { return decoder_->read(buffer, n); }
QORObject* DecoderIStream::read_object(ClassDescriptor* requested) { return decoder_->read_object(requested); }
// The in_place flag is passed by reference, so the caller sees directly what the decoder set.
QORObject* DecoderIStream::read_object_into(ClassDescriptor* d, void* storage, PlaceFunction place, bool& in_place) {
    return decoder_->read_object_into(d, storage, place, in_place);
}
bool DecoderIStream::read_int_record(const ClassDescriptor* d, int objects, int* values, int n) {
    return decoder_->read_int_record(d, objects, values, n);
}

QORIStream& DecoderIStream::operator>>(ByteBuffer& block) {
    *decoder_ >> block;
    // Returning the decoder here would let the rest of a chained expression bypass this object and
    // whatever a subclass overrides.
    return *this;
}

QORIStream& DecoderIStream::read_cstring(char* buffer, std::size_t capacity) {
    decoder_->read_cstring(buffer, capacity);
    return *this;
}

QORIStream& DecoderIStream::operator>>(float& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& DecoderIStream::operator>>(double& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& DecoderIStream::operator>>(long& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& DecoderIStream::operator>>(int& v) {
    *decoder_ >> v;
    return *this;
}

QORObject* DecoderIStream::register_object(QORObject* ob) { return decoder_->register_object(ob); }
int DecoderIStream::version() const { return decoder_->version(); }
void DecoderIStream::set_version(int v) { decoder_->set_version(v); }
int DecoderIStream::max_string_length() const { return decoder_->max_string_length(); }
int DecoderIStream::set_max_string_length(int n) { return decoder_->set_max_string_length(n); }
bool DecoderIStream::last_read_was_back_reference() const { return decoder_->last_read_was_back_reference(); }
