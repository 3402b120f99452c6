// Reads arbitrary bytes as a drawing's registration member: the first byte
// picks the form ('a': the ".rgi" array, else the older ".reg" list), the rest
// is an object stream. The read must finish; the array never holds more than
// 64 entries, indices out of range answer nothing, and what was read stores
// and reads back with the same entries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "DrawRegInfo.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "ProcessEnv.h"
#include "RegInfoArray.h"

namespace {
class Keep : public ByteSink {
public:
    std::string bytes;
    void put(char c) override { bytes.push_back(c); }
    int write(const char* p, int n) override {
        bytes.append(p, static_cast<std::size_t>(n));
        return n;
    }
};

template <class T>
std::unique_ptr<T> read(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(T::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    if (!dynamic_cast<T*>(owned.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(owned.release()));
}

template <class T>
std::unique_ptr<T> stored_and_read(const T& ob) {
    Keep sink;
    {
        BinaryOStream out(&sink, false);
        out << static_cast<const QORObject*>(&ob);
        out.close();
    }
    auto back = read<T>(reinterpret_cast<const std::uint8_t*>(sink.bytes.data()), sink.bytes.size());
    if (!back) __builtin_trap();
    return back;
}
}  // namespace

// Set up the process environment as the program does at start-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_registration", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] == 'a') {
        auto a = read<RegInfoArray>(data + 1, size - 1);
        if (!a) return 0;
        if (a->count() < 0 || a->count() > RegInfoArray::kCapacity) __builtin_trap();
        for (int i = 0; i < a->count(); ++i) {
            if (a->entry(i).reg_to() || a->is_image_reference(i)) __builtin_trap();
        }
        auto back = stored_and_read(*a);
        if (back->count() != a->count()) __builtin_trap();
        for (int i = 0; i < a->count(); ++i) {
            if (back->entry(i).reg_to_index() != a->entry(i).reg_to_index() ||
                back->entry(i).reg_matte_index() != a->entry(i).reg_matte_index() ||
                back->entry(i).flag() != a->entry(i).flag())
                __builtin_trap();
        }
        return 0;
    }
    auto r = read<DrawRegInfo>(data + 1, size - 1);
    if (!r) return 0;
    if (!r->path_at(-1).is_empty() || !r->path_at(r->count()).is_empty()) __builtin_trap();
    auto back = stored_and_read(*r);
    if (back->count() != r->count()) __builtin_trap();
    for (int i = 0; i < r->count(); ++i) {
        if ((back->element_at(i) == nullptr) != (r->element_at(i) == nullptr) || back->path_at(i) != r->path_at(i))
            __builtin_trap();
    }
    return 0;
}
