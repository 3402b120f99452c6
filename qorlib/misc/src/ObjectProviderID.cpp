/*
 * Keeps a private copy of a run of bytes as a key and compares two such keys by length first, then
 * by content, with every positive length backed by a buffer.
 */
#include "ObjectProvider.h"

#include <cstring>
#include <new>

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\qorlib\\misc\\src\\ObjectProviderID";

char* copy_bytes(int length, const char* bytes) {
    if (length <= 0 || bytes == nullptr) return nullptr;
    char* copy = new (std::nothrow) char[static_cast<size_t>(length)];
    if (copy != nullptr) std::memcpy(copy, bytes, static_cast<size_t>(length));
    return copy;
}
}  // namespace

ObjectProviderID::ObjectProviderID(int length, const char* bytes)
    : length_(length), bytes_(copy_bytes(length, bytes)) {
    // A key whose bytes could not be kept must not compare as if it had them.
    if (bytes_ == nullptr && length_ > 0) length_ = 0;
}

ObjectProviderID::ObjectProviderID(const ObjectProviderID& other)
    : length_(other.length_), bytes_(copy_bytes(other.length_, other.bytes_)) {
    if (bytes_ == nullptr && length_ > 0) length_ = 0;
}

ObjectProviderID& ObjectProviderID::operator=(const ObjectProviderID& other) {
    if (this == &other) return *this;
    // The copy is made before the old buffer is freed, and a failed allocation leaves length 0,
    // not a length without bytes.
    char* copy = copy_bytes(other.length_, other.bytes_);
    delete[] bytes_;
    bytes_ = copy;
    length_ = bytes_ != nullptr || other.length_ <= 0 ? other.length_ : 0;
    return *this;
}

ObjectProviderID::~ObjectProviderID() { delete[] bytes_; }

bool ObjectProviderID::equals(const ObjectProviderID& other) const {
    if (length_ != other.length_) return false;
    // No bytes exist to compare at this length, so two such keys count as equal, but the case is
    // reported as a program error.
    if (length_ <= 0) {
        program_error_stream(kSource, 126) << "Program error.\n";
        return true;
    }
    return std::memcmp(bytes_, other.bytes_, static_cast<size_t>(length_)) == 0;
}
