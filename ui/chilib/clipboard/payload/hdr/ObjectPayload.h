// The bytes objects travel in on the clipboard and in drags: a binary object
// stream ("@QOR-BIN:") written into memory, and, for drags, a 32-bit
// little-endian length in front. Payloads come from other processes, so the
// readers trust nothing: only registered classes derived from the requested
// base are made, reads stay inside the payload, and no library is loaded.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "QORObject.h"
#include "QORString.h"

using PayloadBytes = std::vector<unsigned char>;

// Payloads larger than this are refused whole, read or written.
constexpr std::size_t kMaxPayloadBytes = std::size_t(256) << 20;

// The object as an object stream; nothing when the stream reports an error.
std::optional<PayloadBytes> write_object_payload(const QORObject& object);

// One object read from an object stream, when format_class names a registered
// class derived from base_class and the payload holds an object of that class
// (or one derived from it) and reads without error; null otherwise.
std::unique_ptr<QORObject> read_object_payload(const unsigned char* data, std::size_t size,
                                               const QORString& format_class, const QORString& base_class);

// A drag block: the length, then the bytes (size at most kMaxPayloadBytes).
PayloadBytes make_drag_block(const unsigned char* data, std::size_t size);
// The bytes of a drag block; nothing when it is shorter than its prefix or
// the prefix claims more than the block holds.
std::optional<PayloadBytes> drag_block_bytes(const unsigned char* block, std::size_t size);
