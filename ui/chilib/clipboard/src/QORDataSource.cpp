/*
 * Collects drag blocks in a list that holds one entry per format name, in the order the names were
 * first offered.
 */
#include "QORDataSource.h"

#include "ObjectPayload.h"

bool QORDataSource::offer_object(const QORObject& object) {
    std::optional<PayloadBytes> payload = write_object_payload(object);
    if (!payload) return false;
    return offer_bytes(QORString(object.class_name()), payload->data(), static_cast<int>(payload->size()));
}

bool QORDataSource::offer_bytes(const QORString& format, const unsigned char* bytes, int length) {
    // Null bytes are accepted with length 0, which gives a block of just the prefix.
    if (format.is_empty() || length < 0 || static_cast<std::size_t>(length) > kMaxPayloadBytes ||
        (bytes == nullptr && length > 0))
        return false;
    PayloadBytes block = make_drag_block(bytes, static_cast<std::size_t>(length));
    const std::string name = format.c_str();
    for (auto& [n, b] : formats_)
        if (n == name) {
            // Offering a name again replaces its block but keeps its place.
            b = std::move(block);
            return true;
        }
    formats_.emplace_back(name, std::move(block));
    return true;
}
