/*
 * Passes named byte formats to the clipboard service and tracks whether a write is pending, so
 * that close ends a write once and leaves the system alone after mere reading.
 */
#include "QORClipboard.h"

#include <cstring>

#include "ObjectPayload.h"

bool QORClipboard::put(const QORString& format, const ByteSpan& data, void* /*user*/) {
    if (format.is_empty() || data.length() < 0 || static_cast<std::size_t>(data.length()) > kMaxPayloadBytes)
        return false;
    const unsigned char* p = data.data();
    // A null pointer becomes an empty range, so a format may be put without bytes.
    if (!service_.put(format.c_str(), std::vector<unsigned char>(p, p + (p ? data.length() : 0)))) return false;
    pending_ = true;
    if (!open_) close();  // outside open and close each put stands alone
    return true;
}

QORStringSet QORClipboard::formats() {
    QORStringSet set;
    for (const std::string& name : service_.formats()) set.add_unique(name.c_str());
    return set;
}

std::unique_ptr<ByteBuffer> QORClipboard::get(const QORString& format, void* /*user*/) {
    std::vector<unsigned char> bytes;
    // A size equal to the limit is refused too, because the added zero byte would push the result
    // past what read_object_payload accepts.
    if (format.is_empty() || !service_.get(format.c_str(), bytes) || bytes.size() >= kMaxPayloadBytes) return nullptr;
    // Readers of the program's own formats rely on a zero byte after the data.
    auto out = std::make_unique<ByteBuffer>(static_cast<int>(bytes.size()) + 1);
    if (out->length() != static_cast<int>(bytes.size()) + 1) return nullptr;
    if (!bytes.empty()) std::memcpy(out->data(), bytes.data(), bytes.size());
    out->data()[bytes.size()] = 0;
    return out;
}

void QORClipboard::begin_put(const QORString* /*names*/, int /*count*/) {
    service_.begin_put();
    // Pending even if no put follows, so close still hands over the emptied clipboard.
    pending_ = true;
}

void QORClipboard::close() {
    open_ = false;
    if (pending_) service_.end_put();
    pending_ = false;
}

QORClipboard& clipboard() {
    static QORClipboard instance(qt_clipboard_service());
    return instance;
}
