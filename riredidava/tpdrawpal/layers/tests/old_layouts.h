// Test writers of the older drawing-member forms, which the system only reads.
#pragma once
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DrawBeautyLineRLERunArray.h"
#include "IntRect.h"
#include "StreamRoundTrip.h"

namespace old_layouts {

// The body of an anti-aliased line layer from version 58 on: the bounds, the
// given row integers and the tone blob.
inline void beauty_body(QOROStream& o, int w, int h, const std::vector<int>& ints, const std::string& tones) {
    o.store(IntRect(h, 0, 0, w));
    for (int v : ints) o << v;
    ByteBuffer b(static_cast<int>(tones.size()));
    std::copy(tones.begin(), tones.end(), b.data());
    o << b;
}

// Before version 58: lengths (bit 0x8000 for per-pixel runs) each followed by
// its tone bytes.
struct InlineRun {
    int length;
    std::string tones;  // one byte for a run of one tone
};
inline void inline_body(QOROStream& o, int w, int h, const std::vector<std::vector<InlineRun>>& rows) {
    o.store(IntRect(h, 0, 0, w));
    for (const auto& row : rows)
        for (const auto& r : row) {
            o << r.length;
            for (char c : r.tones) o.put(c);
        }
}

inline std::string beauty_object(int version, const std::function<void(QOROStream&)>& body, bool binary = true) {
    roundtrip::Record rec(DrawBeautyLineRLERunArray::descriptor(), body);
    return roundtrip::write_object(binary, &rec, version);
}

}  // namespace old_layouts
