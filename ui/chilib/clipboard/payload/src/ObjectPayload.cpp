/*
 * Turns objects into byte payloads and back, and frames payloads for drags. Writing streams the
 * object into a chain of blocks and then joins them; reading settles the class by its registered
 * descriptor before it parses a byte, and checks the class of the finished object again.
 */
#include "ObjectPayload.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "ByteChain.h"
#include "ByteReader.h"
#include "ClassDescriptor.h"
#include "NoLibraryLoads.h"
#include "ClassManager.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"

std::optional<PayloadBytes> write_object_payload(const QORObject& object) {
    ChainWriter sink;
    {
        BinaryOStream out(&sink, false);
        out << &object;
        // Closed before the error is read, so that a failure while closing counts too.
        out.close();
        if (out.error() != 0) return std::nullopt;
    }
    sink.close();
    if (sink.error() != 0) return std::nullopt;
    ChainReader reader(sink.first_block(), false);
    std::unique_ptr<ByteBuffer> all = reader.contents();
    // The negative test comes first because the cast would turn a negative length into a huge one.
    if (!all || all->length() < 0 || static_cast<std::size_t>(all->length()) > kMaxPayloadBytes) return std::nullopt;
    return PayloadBytes(all->data(), all->data() + all->length());
}

std::unique_ptr<QORObject> read_object_payload(const unsigned char* data, std::size_t size,
                                               const QORString& format_class, const QORString& base_class) {
    if (data == nullptr || size == 0 || size > kMaxPayloadBytes || size > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    ClassManager* registry = ClassManager::instance();
    ClassDescriptor* d = registry != nullptr ? registry->inq_descriptor(format_class) : nullptr;
    // A class without a read function would need its library loaded.
    if (d == nullptr || d->read_fn() == nullptr || !d->is_derived_from(base_class)) return nullptr;

    // Stays in force until the function returns, so it covers the whole read.
    NoLibraryLoads no_loads;
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0 || in.mode() != HeaderIStream::kBinary) return nullptr;
    std::unique_ptr<QORObject> ob(in.read_object(d));
    if (in.error() != 0 || !ob) return nullptr;
    // The stream names its own class, which may differ from the format's name.
    ClassDescriptor* got = ob->class_descriptor();
    if (got == nullptr || !got->is_derived_from(base_class)) return nullptr;
    return ob;
}

PayloadBytes make_drag_block(const unsigned char* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    PayloadBytes block(4 + size);
    // Lowest byte first: a size of 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
    if (size > 0) std::memcpy(block.data() + 4, data, size);
    return block;
}

std::optional<PayloadBytes> drag_block_bytes(const unsigned char* block, std::size_t size) {
    if (block == nullptr || size < 4) return std::nullopt;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(block[i]) << (8 * i);
    // size is at least 4 here, so the subtraction cannot wrap. A 7-byte block may claim up to 3
    // bytes; bytes beyond the claim are dropped.
    if (n > size - 4 || n > kMaxPayloadBytes) return std::nullopt;
    return PayloadBytes(block + 4, block + 4 + n);
}
