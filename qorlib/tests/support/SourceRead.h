// The first object of some stored bytes read from memory, or through a chain
// of small blocks, so that a reader's fast path for records at hand in memory
// can be compared with its general path on the same bytes.
#pragma once
#include <memory>
#include <string>

#include "ByteChain.h"
#include "ByteReader.h"
#include "CapturedStderr.h"
#include "HeaderIStream.h"

template <class T>
struct SourceRead {
    std::unique_ptr<T> object;  // null when the read gave no T
    int error = 0;
    std::string reported;  // what the read wrote to standard error
    int left = 0;          // bytes the read left in the source
};

// From memory (block_size 0) or through blocks of block_size bytes.
template <class T>
SourceRead<T> read_through(const std::string& bytes, int block_size) {
    SourceRead<T> out;
    auto read_from = [&out](ByteSource& source) {
        HeaderIStream in(&source, false);
        std::unique_ptr<QORObject> ob(in.read_object(T::descriptor()));
        out.error = in.error();
        if (dynamic_cast<T*>(ob.get()) != nullptr) out.object.reset(static_cast<T*>(ob.release()));
        source.set_error(0);
        char rest[64];
        for (int n; (n = source.read(rest, sizeof rest)) > 0;) out.left += n;
    };
    out.reported = stderr_of([&] {
        if (block_size == 0) {
            ByteReader reader(bytes.data(), static_cast<int>(bytes.size()));
            read_from(reader);
        } else {
            ChainWriter sink(block_size, block_size);
            sink.write(bytes.data(), static_cast<int>(bytes.size()));
            sink.close();
            ChainReader reader(sink.first_block(), false);
            read_from(reader);
        }
    });
    return out;
}
