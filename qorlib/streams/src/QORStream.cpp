/*
 * Turns stream error codes into message text and alerts, and copies bytes between a source and a
 * sink in blocks. A code set through set_error_if_none stays until check_error hands it to
 * report_error, which builds a message from the stream's name and direction, adds the text for the
 * code and raises an alert. The copy functions raise no alert themselves: their callers learn of a
 * failure from the count returned and from the error codes of both streams.
 */
#include "QORStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "AlertHandler.h"
#include "QORMessage.h"

namespace {

struct ErrorKey {
    int code;
    const char* key;
};

constexpr ErrorKey kErrorKeys[] = {
    {STREAM_END_OF_FILE_ERROR, "stream/END_OF_FILE_ERROR"},
    {STREAM_FILE_TOO_NEW_ERROR, "stream/FILE_TOO_NEW_ERROR"},
    {STREAM_FILE_TOO_OLD_ERROR, "stream/FILE_TOO_OLD_ERROR"},
    {STREAM_OLD_END_OF_FILE_ERROR, "stream/END_OF_FILE_ERROR"},
    {STREAM_INCOMPLETE_ELEMENT_ERROR, "stream/INCOMPLETE_ELEMENT_ERROR"},
    {STREAM_REPLICATED_PATH_ERROR, "stream/REPLICATED_PATH_ERROR"},
    {STREAM_REPLICATED_NAME_ERROR, "stream/REPLICATED_NAME_ERROR"},
    {STREAM_COULD_NOT_LOCK_ERROR, "stream/COULD_NOT_LOCK_ERROR"},
    {STREAM_BAD_OPERATION_ERROR, "stream/BAD_OPERATION_ERROR"},
    {STREAM_DIRECTORY_EXISTS_ERROR, "stream/DIRECTORY_EXISTS_ERROR"},
    {STREAM_BAD_READ_BASIC_TYPE_ERROR, "stream/BAD_READ_BASIC_TYPE_ERROR"},
    {STREAM_BAD_READ_QOROBJECT_ERROR, "stream/BAD_READ_QOROBJECT_ERROR"},
    {STREAM_BAD_READ_BASIC_OBJECT_ERROR, "stream/BAD_READ_BASIC_OBJECT_ERROR"},
    {STREAM_BAD_READ_LZW_DUMMY_CHAR_ERROR, "stream/BAD_READ_LZW_DUMMY_CHAR_ERROR"},
    {STREAM_COULDNT_BACKUP_ERROR, "stream/COULDNT_BACKUP_ERROR"},
    {STREAM_ATOMIC_UPDATE_ERROR, "stream/ATOMIC_UPDATE_ERROR"},
    {STREAM_SHARED_MEMORY_OPERATION_ERROR, "stream/SHARED_MEMORY_OPERATION_ERROR"},
    {STREAM_UNKNOWN_CLASS_ERROR, "stream/UNKNOWN_CLASS_ERROR"},
    {STREAM_DLL_LOAD_ERROR, "stream/DLL_LOAD_ERROR"},
};

// Transfer buffer of the generic byte copies.
constexpr int kCopyChunk = 4096;

}  // namespace

const char* stream_error_key(int code) {
    for (const ErrorKey& e : kErrorKeys)
        if (e.code == code) return e.key;
    return nullptr;
}

QORStream::~QORStream() = default;

// The first error wins: a code already held is returned untouched, so a later failure cannot hide
// its cause. Otherwise the result is read back through error(), so the caller gets what set_error
// stored.
int QORStream::set_error_if_none(int code) {
    const int held = error();
    if (held != 0) return held;
    set_error(code);
    return error();
}

bool QORStream::check_error() {
    if (error() == 0) return false;
    report_error();
    return true;
}

void QORStream::report_error() {
    const int code = error();
    const char* stream_name = name();
    const MessageText parameter(stream_name ? stream_name : "<unknown-file>");
    QORMessage text(is_output() ? "stream/WritingError" : "stream/ReadingError", parameter);
    stream_error_text(code, text);
    alert(text);
}

void QORStream::stream_error_text(int code, MessageText& text) {
    // The table is tried first, so a listed code never reaches strerror. Other codes from 0 up are
    // worded as system errno values, and an unlisted negative code is shown as a number.
    if (const char* key = stream_error_key(code)) {
        text += QORMessage(key);
    } else if (code >= 0) {
        text.append(std::strerror(code));
    } else {
        MessageText number;
        number.append_int(code);
        text += QORMessage("stream/UnknownErrorNum", number);
    }
}

// Returns the bytes read from this source, whatever the sink accepted. For n = 10000 the reads ask
// for 4096, 4096 and 1808 bytes; a read shorter than asked ends the loop, and a negative result
// adds nothing.
int ByteSource::copy_to(ByteSink& sink, int n) {
    if (sink.error() != 0 || n <= 0) return 0;
    char chunk[kCopyChunk];
    int total = 0;
    while (total < n) {
        const int want = std::min(n - total, kCopyChunk);
        const int got = read(chunk, want);
        if (got > 0) sink.write(chunk, got);
        total += std::max(got, 0);
        if (got < want || sink.error() != 0) break;
    }
    return total;
}

int ByteSource::copy_char_to(ByteSink& sink) {
    if (sink.error() != 0) return sink.error();
    char c = 0;
    get(c);
    if (error() != 0) return error();
    sink.put(c);
    return sink.error();
}

// A failed read yields a zero byte, just like a real zero in the data, so callers tell them apart
// by error(), as copy_char_to does.
void ByteSource::get(char& c) {
    if (read(&c, 1) != 1) c = 0;
}

// Counts what write reports, unlike copy_to, so after a sink failure the source may stand further
// on than the result says.
int ByteSink::copy_from(ByteSource& source, int n) {
    if (error() != 0 || n <= 0) return 0;
    char chunk[kCopyChunk];
    int written = 0;
    while (written < n) {
        const int want = std::min(n - written, kCopyChunk);
        const int got = source.read(chunk, want);
        if (got > 0) written += write(chunk, got);
        if (got < want || error() != 0) break;
    }
    return written;
}

int ByteSink::copy_char_from(ByteSource& source) {
    if (error() != 0) return error();
    char c = 0;
    source.get(c);
    if (source.error() != 0) return source.error();
    put(c);
    return error();
}
