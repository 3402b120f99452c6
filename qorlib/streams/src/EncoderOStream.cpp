/*
 * Presents an encoder as an output stream, passing data on to encoder_ only while writable()
 * agrees. Refused output is dropped quietly: counts come back as 0 and the insertion operators
 * still return this stream, so chains carry on. Errors are kept in the encoder, not here.
 */
#include "EncoderOStream.h"

#include "TypeEncoder.h"

EncoderOStream::EncoderOStream() = default;
EncoderOStream::~EncoderOStream() = default;

// This and the three error methods below follow encoder_ without a test, so they need an encoder
// in place.
const char* EncoderOStream::name() const { return encoder_->name(); }
void EncoderOStream::set_error(int code) { encoder_->set_error(code); }
int EncoderOStream::error() const { return encoder_->error(); }
int* EncoderOStream::error_ref() { return encoder_->error_ref(); }
// Usable before an encoder exists: the version needed is then 0, and note_version does nothing.
int EncoderOStream::needed_version() const { return encoder_ != nullptr ? encoder_->needed_version() : 0; }

int EncoderOStream::copy_from(ByteSource& source, int n) { return writable() ? encoder_->copy_from(source, n) : 0; }
int EncoderOStream::copy_char_from(ByteSource& source) {
    // The result here is an error code, not a count, so a refusal reports the current error.
    return writable() ? encoder_->copy_char_from(source) : error();
}
void EncoderOStream::put(char c) {
    if (writable()) encoder_->put(c);
}
int EncoderOStream::write(const char* buffer, int n) { return writable() ? encoder_->write(buffer, n) : 0; }
void EncoderOStream::store(const QORObject& ob) {
    if (writable()) encoder_->store(ob);
}

QOROStream& EncoderOStream::operator<<(const QORObject* ob) {
    if (writable()) *encoder_ << ob;
    return *this;
}

QOROStream& EncoderOStream::operator<<(const ByteBuffer& block) {
    if (writable()) *encoder_ << block;
    return *this;
}

QOROStream& EncoderOStream::operator<<(const char* text) {
    if (writable()) *encoder_ << text;
    return *this;
}

QOROStream& EncoderOStream::operator<<(float v) {
    if (writable()) *encoder_ << v;
    return *this;
}

QOROStream& EncoderOStream::operator<<(double v) {
    if (writable()) *encoder_ << v;
    return *this;
}

QOROStream& EncoderOStream::operator<<(long v) {
    if (writable()) *encoder_ << v;
    return *this;
}

QOROStream& EncoderOStream::operator<<(int v) {
    if (writable()) *encoder_ << v;
    return *this;
}

void EncoderOStream::note_version(int v) {
    if (encoder_ != nullptr) encoder_->note_version(v);
}
