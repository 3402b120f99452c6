/*
 * Reads text from a file or an open C stream through a TypeDecTextNoSpc decoder set directly on a
 * FileSource, with no header stage, and provides the shared reader of standard input.
 */
#include "PlainIStream.h"

#include "FileSource.h"
#include "TypeDecTextNoSpc.h"

PlainIStream::PlainIStream(const char* path) : source_(std::make_unique<FileSource>(path)) {
    decoder_ = std::make_unique<TypeDecTextNoSpc>(source_.get());
}

PlainIStream::PlainIStream(const char* name, std::FILE* open_stream)
    : source_(std::make_unique<FileSource>(name, open_stream)) {
    decoder_ = std::make_unique<TypeDecTextNoSpc>(source_.get());
}

PlainIStream::~PlainIStream() {
    // The decoder was built on the source, so it goes first.
    decoder_.reset();
    source_.reset();
}

PlainIStream& qor_cin() {
    // Never destroyed: the standard streams outlive every static object.
    static PlainIStream* in = new PlainIStream("cin", stdin);
    return *in;
}

namespace {
[[maybe_unused]] const bool standard_input_made = (qor_cin(), true);
}  // namespace
