/*
 * Opens a stream by reading its header from a byte source and leaves decoder_ ready at the first
 * byte of the body. The tag selects text or binary, plain or compressed; the version, a class
 * count for binary, and the index table follow in that order. For compressed streams an LZWSource
 * then goes between the source and a new decoder. Input without a known tag is rewound and read as
 * text. An error ends the header early and shows through the error cell.
 */
#include "HeaderIStream.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "FileSource.h"
#include "LZWSource.h"
#include "PlainIStream.h"
#include "ProcessEnv.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"

namespace {
constexpr int kIndexVersion = 57;

// Stands in for a missing source: every read fails.
class FailedSource : public ByteSource {
public:
    const char* name() const override { return nullptr; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    int read(char*, int) override { return 0; }

private:
    int error_ = STREAM_BAD_OPERATION_ERROR;
};
}  // namespace

HeaderIStream::HeaderIStream(const char* path) : HeaderIStream(new FileSource(path), true) {}

HeaderIStream::HeaderIStream(ByteSource* source, bool owns_source) {
    if (source == nullptr) {
        null_source_ = std::make_unique<FailedSource>();
        source = null_source_.get();
        owns_source = false;
    }
    source_ = source;
    owns_source_ = owns_source;
    read_header();
}

HeaderIStream::~HeaderIStream() {
    // The decoder reads the inner source, which reads the source.
    decoder_.reset();
    inner_.reset();
    if (owns_source_) delete source_;
}

// Fills index_ with source positions and leaves the source at the body. Stored values are relative
// to start_: with start_ 100, header length 40 and entries 40 and 90, index_ becomes 100, 140, 190
// and reading goes on at 140. On an error index_ keeps its earlier content.
void HeaderIStream::read_index_table(TypeDecoder& decoder, int version, int bad_value) {
    if (version < kIndexVersion) {
        index_.assign(1, start_);
        return;
    }
    long header_length = 0;
    decoder >> header_length;
    if (decoder.error() != 0) return;
    // The writer stores a single zero when no table was asked for, so the body follows directly.
    if (header_length == 0) {
        index_.assign(1, start_);
        return;
    }
    int count = 0;
    decoder >> count;
    if (decoder.error() != 0) return;
    // Every entry takes at least one byte of the table, and the table lies
    // within the header length, so neither can exceed what the header holds.
    if (header_length < 0 || header_length > static_cast<long>(INT_MAX) - start_ || count < 0 ||
        count > header_length) {
        decoder.set_error_if_none(bad_value);
        return;
    }
    std::vector<int> entries;
    entries.push_back(start_);
    for (int i = 0; i < count && decoder.error() == 0; ++i) {
        long entry = 0;
        decoder >> entry;
        if (decoder.error() != 0) break;
        if (entry < 0 || entry > static_cast<long>(INT_MAX) - start_) {
            decoder.set_error_if_none(bad_value);
            break;
        }
        entries.push_back(start_ + static_cast<int>(entry));
    }
    if (decoder.error() != 0) return;
    index_ = std::move(entries);
    // Characters the decoder read ahead belong to the place before the seek. The seek itself skips
    // the filler a writer leaves after a table shorter than its reserved room.
    decoder.drop_lookahead();
    if (source_->seek(start_ + static_cast<int>(header_length)) != 0) decoder.set_error_if_none(bad_value);
}

void HeaderIStream::read_header() {
    start_ = source_->tell();
    mode_ = kNotRead;
    decoder_ = std::make_unique<TypeDecTextSpaced>(source_);
    error_cell_ = decoder_->error_ref();
    if (decoder_->error() != 0) return;  // the file did not open

    char tag[12] = "";
    decoder_->set_max_string_length(9);
    *decoder_ >> tag;
    if (decoder_->error() != 0) return;

    int version = 0;
    int class_count = 0;
    auto read_class_count = [&]() {
        *decoder_ >> class_count;
        if (decoder_->error() == 0 && (class_count < 0 || class_count > TypeDecBinary::kMaxClassCount)) {
            decoder_->set_error_if_none(STREAM_BAD_READ_BASIC_OBJECT_ERROR);
        }
    };
    if (std::strcmp(tag, "@QOR-BCM:") == 0) {
        mode_ = kCompressedBinary;
        *decoder_ >> version;
        read_class_count();
        decoder_ = std::make_unique<TypeDecBinary>(source_, class_count);
        if (decoder_->error() == 0) read_index_table(*decoder_, version, STREAM_BAD_READ_BASIC_TYPE_ERROR);
        if (decoder_->error() == 0) {
            // LZWSource reads its first code in its constructor, so it can be made only once the
            // table has been read and the source stands at the compressed bytes.
            inner_ = std::make_unique<LZWSource>(*source_, version);
            decoder_ = std::make_unique<TypeDecBinary>(inner_.get(), class_count);
        }
    } else if (std::strcmp(tag, "@QOR-BIN:") == 0) {
        mode_ = kBinary;
        *decoder_ >> version;
        read_class_count();
        decoder_ = std::make_unique<TypeDecBinary>(source_, class_count);
        if (decoder_->error() == 0) read_index_table(*decoder_, version, STREAM_BAD_READ_BASIC_TYPE_ERROR);
    } else if (std::strcmp(tag, "@QOR-CMP:") == 0) {
        mode_ = kCompressedText;
        *decoder_ >> version;
        char skipped = 0;
        // With no table there is no seek, and this separator would otherwise be taken as the first
        // byte of the compressed data.
        decoder_->get(skipped);
        if (decoder_->error() == 0) read_index_table(*decoder_, version, STREAM_BAD_READ_BASIC_OBJECT_ERROR);
        if (decoder_->error() == 0) {
            inner_ = std::make_unique<LZWSource>(*source_, version);
            decoder_ = std::make_unique<TypeDecTextSpaced>(inner_.get());
        }
    } else {
        char rest[4] = "";
        decoder_->set_max_string_length(2);
        *decoder_ >> rest;
        // The first read stops at nine characters, the length of the other three tags. Here
        // @QOR-ASCI and I: join to eleven, which with the terminator just fill tag.
        size_t used = std::strlen(tag);
        for (int i = 0; i < 2 && rest[i] != '\0'; ++i) tag[used++] = rest[i];
        tag[used] = '\0';
        if (std::strcmp(tag, "@QOR-ASCII:") == 0) {
            mode_ = kText;
            *decoder_ >> version;
            read_index_table(*decoder_, version, STREAM_BAD_READ_BASIC_OBJECT_ERROR);
        } else {
            // A plain text body: read again from its first character.
            mode_ = kNoHeader;
            version = 0;
            decoder_.reset();
            source_->seek(start_);
            decoder_ = std::make_unique<TypeDecTextSpaced>(source_);
            index_.assign(1, start_);
        }
    }
    // decoder_ may have been replaced since the cell was first taken, so the pointer is taken
    // again from the final one.
    error_cell_ = decoder_->error_ref();

    if (version > kApplicationVersion) {
        std::string text = cmdline_task_name().c_str();
        text += ": File version " + std::to_string(version) + " too new for application version " +
                std::to_string(kApplicationVersion) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        // The message is printed either way; a source that accepts newer versions is read on
        // without an error.
        if (!source_->accepts_newer_version()) decoder_->set_error_if_none(STREAM_FILE_TOO_NEW_ERROR);
    }
    decoder_->set_version(version);
}

void HeaderIStream::drop_lookahead() {
    decoder_->drop_lookahead();
    if (inner_ != nullptr) inner_->drop_lookahead();
    source_->drop_lookahead();
}

int HeaderIStream::lookahead_count() const {
    return inner_ != nullptr ? inner_->lookahead_count() : source_->lookahead_count();
}

// Entry 0 is the start of the stream, so entries from the table begin at 1.
int HeaderIStream::index_entry(int i) const {
    if (i < 0 || i >= index_count()) return -1;
    return index_[static_cast<size_t>(i)];
}

