// A test writer of ".gra" files, which the system only reads: an outer text
// stream whose index table entry k + 1 is the start of level k, the size part
// of its version, then every level as a stream of its own.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "GrayscaleLayer.h"
#include "HeaderOStream.h"
#include "StreamRoundTrip.h"
#include "TypeEncoder.h"

namespace gra {

inline std::string file(int version, const std::function<void(QOROStream&)>& size_part,
                        const std::vector<std::string>& levels) {
    StringSink body_sink;
    {
        std::unique_ptr<TypeEncoder> enc(make_text_stream_encoder(&body_sink));
        size_part(*enc);
        enc->close();
    }
    const std::string body = body_sink.bytes + "\n";
    const std::string prefix = "@QOR-ASCII:" + std::to_string(version) + "\n";
    const int length = static_cast<int>(prefix.size() + 12 * (levels.size() + 2));
    std::string table = std::to_string(length) + " " + std::to_string(levels.size()) + " ";
    long at = length + static_cast<long>(body.size());
    for (const auto& l : levels) {
        table += std::to_string(at) + " ";
        at += static_cast<long>(l.size());
    }
    std::string out = prefix + table;
    out.append(static_cast<std::size_t>(length) - out.size(), '*');
    out += body;
    for (const auto& l : levels) out += l;
    return out;
}

// Width and height, the size part from version 121 (and 59 to 81).
inline std::function<void(QOROStream&)> size(int w, int h) {
    return [=](QOROStream& o) { o << w << h; };
}

// One level stream holding a gray layer in place.
inline std::string level(const GrayscaleLayer& layer, bool binary = true) {
    return roundtrip::write(binary, [&](QOROStream& o) { layer.storer(o); });
}

}  // namespace gra
