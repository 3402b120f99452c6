#include "PlainIStream.h"

#include "FileSource.h"
#include "TypeDecTextNoSpc.h"

PlainIStream::PlainIStream(const char* path)
    : source_(std::make_unique<FileSource>(path)), decoder_(std::make_unique<TypeDecTextNoSpc>(source_.get())) {}

PlainIStream::PlainIStream(const char* name, std::FILE* open_stream)
    : source_(std::make_unique<FileSource>(name, open_stream)),
      decoder_(std::make_unique<TypeDecTextNoSpc>(source_.get())) {}

PlainIStream::~PlainIStream() {
    decoder_.reset();
    source_.reset();
}

const char* PlainIStream::name() const { return decoder_->name(); }
void PlainIStream::set_error(int code) { decoder_->set_error(code); }
int PlainIStream::error() const { return decoder_->error(); }
int* PlainIStream::error_ref() { return decoder_->error_ref(); }
void PlainIStream::drop_lookahead() { decoder_->drop_lookahead(); }
int PlainIStream::lookahead_count() const { return decoder_->lookahead_count(); }
int PlainIStream::copy_to(ByteSink& sink, int n) { return decoder_->copy_to(sink, n); }
int PlainIStream::copy_char_to(ByteSink& sink) { return decoder_->copy_char_to(sink); }
void PlainIStream::get(char& c) { decoder_->get(c); }
int PlainIStream::read(char* buffer, int n) { return decoder_->read(buffer, n); }
QORObject* PlainIStream::read_object(ClassDescriptor* requested) { return decoder_->read_object(requested); }

QORIStream& PlainIStream::operator>>(ByteBuffer& block) {
    *decoder_ >> block;
    return *this;
}

QORIStream& PlainIStream::operator>>(char* buffer) {
    *decoder_ >> buffer;
    return *this;
}

QORIStream& PlainIStream::operator>>(float& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& PlainIStream::operator>>(double& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& PlainIStream::operator>>(long& v) {
    *decoder_ >> v;
    return *this;
}

QORIStream& PlainIStream::operator>>(int& v) {
    *decoder_ >> v;
    return *this;
}

QORObject* PlainIStream::register_object(QORObject* ob) { return decoder_->register_object(ob); }
int PlainIStream::version() const { return decoder_->version(); }
void PlainIStream::set_version(int v) { decoder_->set_version(v); }
int PlainIStream::max_string_length() const { return decoder_->max_string_length(); }
int PlainIStream::set_max_string_length(int n) { return decoder_->set_max_string_length(n); }

bool PlainIStream::last_read_was_back_reference() const { return decoder_->last_read_was_back_reference(); }

PlainIStream& qor_cin() {
    // Never destroyed: the standard streams outlive every static object.
    static PlainIStream* in = new PlainIStream("cin", stdin);
    return *in;
}

namespace {
[[maybe_unused]] const bool standard_input_made = (qor_cin(), true);
}  // namespace
