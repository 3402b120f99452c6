/*
 * Writes a stream's header with room left in it, then goes back at close to fill in what was not
 * known at the start. begin puts out the tag, the version and the lines after it, reserves the
 * index table and makes the encoder for the body. close lowers a defaulted version to what the
 * content needs and writes the table over its reserved room. Both rewrites must keep the byte
 * lengths, or the body would be overwritten. A borrowed sink is then put back at its end position.
 */
#include "HeaderOStream.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "ClassManager.h"
#include "FileSink.h"
#include "TypeEncBinary.h"
#include "TypeEncTextNoSpc.h"

namespace {
// Stands in for a missing sink: every write fails.
class FailedSink : public ByteSink {
public:
    FailedSink() { error_ = STREAM_BAD_OPERATION_ERROR; }
};

int decimal_digits(int value) {
    char text[16];
    auto r = std::to_chars(text, text + sizeof text, value);
    return static_cast<int>(r.ptr - text);
}
}  // namespace

TypeEncoder* make_text_stream_encoder(ByteSink* sink) { return new TypeEncTextSpaced(sink); }

TypeEncoder* make_binary_stream_encoder(ByteSink* sink) { return new TypeEncBinary(sink); }

// close must run while the encoder exists. A close overridden in a derived class is not reached
// from here, because that part of the object is already gone.
HeaderOStream::~HeaderOStream() {
    close();
    encoder_.reset();
    if (owns_sink_) delete sink_;
}

// Zeros go in front until min_digits is reached: 57 with min_digits 3 gives 057. A longer value is
// not cut.
void HeaderOStream::write_decimal(int value, int min_digits) {
    char text[32];
    auto r = std::to_chars(text, text + sizeof text, value);
    int length = static_cast<int>(r.ptr - text);
    int pad = min_digits - length;
    for (int i = 0; i < pad; ++i) sink_->put('0');
    sink_->write(text, length);
}

void HeaderOStream::begin(ByteSink* sink, const char* tag, const std::string& after_version, EncoderFactory factory,
                          bool owns_sink, int index_size, int version) {
    if (sink == nullptr) {
        null_sink_ = std::make_unique<FailedSink>();
        sink = null_sink_.get();
        owns_sink = false;
    }
    sink_ = sink;
    owns_sink_ = owns_sink;
    error_cell_ = sink_->error_ref();
    index_encoder_factory_ = factory;
    start_position_ = sink_->tell();

    sink_->write(tag, static_cast<int>(std::strlen(tag)));
    // A negative version asks for the default and lets close lower it; a version given by the
    // caller stays.
    if (version < 0) {
        version_defaulted_ = true;
        version = kDefaultVersion;
    }
    version_ = version;
    version_position_ = sink_->tell();
    write_decimal(version, 0);
    version_digits_ = decimal_digits(version);
    sink_->write(after_version.data(), static_cast<int>(after_version.size()));

    // index_size counts the stream's start, which the reader adds by itself: 3 leaves two entries
    // to store.
    index_capacity_ = index_size > 1 ? index_size - 1 : 0;
    index_used_ = 0;
    index_entries_.assign(static_cast<size_t>(index_capacity_), -1);
    index_position_ = sink_->tell();
    if (version >= kIndexVersion) {
        std::unique_ptr<TypeEncoder> index(factory(sink_));
        // INT_MIN has the longest decimal form of a 32-bit int, 11 characters, so no later value
        // needs more room in text. For index_size 3 four placeholders go out: header length, count
        // and two entries.
        if (index_size >= 2) {
            // Room for the table written at close: header length, count, entries.
            for (int i = 0; i < index_size + 1; ++i) *index << static_cast<long>(INT_MIN);
        } else {
            *index << 0L;
        }
    }
    // Measured from the tag, after the index encoder is destroyed, so this is the offset at which
    // the body starts.
    header_length_ = sink_->tell() - start_position_;
    encoder_.reset(factory(sink_));
    closed_ = false;
}

const char* HeaderOStream::name() const { return sink_ != nullptr ? sink_->name() : nullptr; }

int HeaderOStream::needed_version() const {
    int needed = encoder_ != nullptr ? encoder_->needed_version() : 0;
    if (sink_ != nullptr && sink_->needed_version() > needed) needed = sink_->needed_version();
    // The table is there even if the content needs less; with a lower number in the header the
    // reader would not look for it.
    if (version_ >= kIndexVersion && needed < kIndexVersion) needed = kIndexVersion;
    return needed;
}

void HeaderOStream::close() {
    if (closed_ || sink_ == nullptr) return;
    if (encoder_ != nullptr) encoder_->close();
    int resume = -1;
    bool have_resume = false;
    if (error() == 0) {
        int needed = needed_version();
        if (version_defaulted_ && needed < version_) {
            if (!owns_sink_) {
                resume = sink_->tell();
                have_resume = true;
            }
            // The same number of digits, so nothing after the version moves.
            if (sink_->seek(version_position_) == 0) write_decimal(needed, version_digits_);
        }
        if (version_ >= kIndexVersion && index_capacity_ > 0) {
            if (!owns_sink_ && !have_resume) {
                resume = sink_->tell();
                have_resume = true;
            }
            if (sink_->seek(index_position_) == 0) {
                std::unique_ptr<TypeEncoder> index(index_encoder_factory_(sink_));
                *index << static_cast<long>(header_length_);
                *index << index_used_;
                for (int i = 0; i < index_used_; ++i) *index << static_cast<long>(index_entries_[static_cast<size_t>(i)]);
                index.reset();
                // Text values can be shorter than their placeholders: 40 in place of INT_MIN
                // leaves nine characters, which stars cover up to the body.
                int filler = header_length_ - (sink_->tell() - start_position_);
                for (int i = 0; i < filler && error() == 0; ++i) sink_->put('*');
            }
        }
    }
    if (owns_sink_) {
        sink_->close();
    } else {
        sink_->flush();
        if (have_resume) sink_->seek(resume);
    }
    closed_ = true;
}

void HeaderOStream::flush() {
    if (encoder_ != nullptr) encoder_->flush();
    if (sink_ != nullptr && !closed_) sink_->flush();
}

QOROFileStream::QOROFileStream(const char* path, int index_size, int version) {
    begin(new FileSink(path), "@QOR-ASCII:", "\n", &make_text_stream_encoder, true, index_size, version);
}

QOROFileStream::QOROFileStream(ByteSink* sink, bool owns_sink, int index_size, int version) {
    begin(sink, "@QOR-ASCII:", "\n", &make_text_stream_encoder, owns_sink, index_size, version);
}

QOROFileStream::~QOROFileStream() = default;

void BinaryOStream::begin_binary(ByteSink* sink, bool owns_sink, int index_size, int version) {
    // The writer's class count: every class index it writes lies below it.
    ClassManager* registry = ClassManager::instance();
    int classes = registry != nullptr ? registry->count() : 0;
    // These lines come right after the version, where read_header takes the class count.
    std::string after_version = "\n";
    after_version += std::to_string(classes);
    after_version += '\n';
    begin(sink, "@QOR-BIN:", after_version, &make_binary_stream_encoder, owns_sink, index_size, version);
}

BinaryOStream::BinaryOStream(const char* path, int index_size, int version) {
    begin_binary(new FileSink(path), true, index_size, version);
}

BinaryOStream::BinaryOStream(ByteSink* sink, bool owns_sink, int index_size, int version) {
    begin_binary(sink, owns_sink, index_size, version);
}

BinaryOStream::~BinaryOStream() = default;

bool save_binary_object_file(const char* path, const QORObject* object) {
    BinaryOStream out(path);
    out << object;
    // Closed before the check, so that errors from the last writes and the header rewrite count in
    // the result.
    out.close();
    return !out.check_error();
}
