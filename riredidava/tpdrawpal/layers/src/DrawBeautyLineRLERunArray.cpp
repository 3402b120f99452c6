/*
 * Reads anti-aliased line rows in several stored forms into linked lists of runs, and converts
 * them to a grayscale layer. A run value below 256 is one tone for the whole run; a value from 256
 * up is 256 plus the position of the run's first byte in a tone array shared by all the rows.
 * Reading collects rows and tones first, checks that they fit together, and only then builds the
 * final rows, cut to a window if one applies. Conversion later follows the same values back into
 * the tones.
 */
#include "DrawBeautyLineRLERunArray.h"

#include <algorithm>

#include "BlockAllocator.h"
#include "ByteBuffer.h"
#include "GrayscaleLayer.h"
#include "QORClass.h"
#include "RunLengthRow.h"

QOR_DEFINE_CLASS(DrawBeautyLineRLERunArray, "DrawRLERunArray", 58)

// The anti-aliased line rows' own pool, locked like the others.
struct BeautyLineRunNode : PooledNode<BeautyLineRunNode, 512> {
    BeautyLineRunNode* next = nullptr;
    std::uint16_t length = 0;
    std::uint32_t value = 0;
};

namespace {
using Run = DrawBeautyLineRLERunRow::Run;
constexpr std::uint32_t kBackground = 255;

// Collects packet bytes.
class VectorSink : public ByteSink {
public:
    void put(char c) override { bytes.push_back(static_cast<unsigned char>(c)); }
    int write(const char* b, int n) override {
        bytes.insert(bytes.end(), b, b + n);
        return n;
    }
    std::vector<unsigned char> bytes;
};

// The runs of pixels [x0, x0 + width) of a row (negative x0: background in
// front), padded with background.
std::vector<Run> window_of(const std::vector<Run>& runs, int x0, int width) {
    std::vector<Run> out;
    int produced = 0;
    // Appends a run but stops at the window's width. Lengths are 16-bit, so long padding is split:
    // 70000 background pixels become 65535 and 4465. A per-pixel value moves on with each piece to
    // stay on its own tones.
    auto put = [&](int length, std::uint32_t value) {
        while (length > 0 && produced < width) {
            const int n = std::min({length, width - produced, 0xffff});
            out.push_back({static_cast<std::uint16_t>(n), value});
            produced += n;
            length -= n;
            if (value >= 256) value += static_cast<std::uint32_t>(n);
        }
    };
    if (x0 < 0) put(-x0, kBackground);
    long long pos = 0;
    for (const Run& r : runs) {
        const long long start = pos, end = pos + r.length;
        pos = end;
        const long long from = std::max<long long>(start, std::max(x0, 0));
        if (from >= end) continue;
        std::uint32_t v = r.value;
        // Cutting the front off a per-pixel run must skip the same number of tones: a run at 10
        // with length 20 and value 300, cut at x0 = 15, becomes 15 pixels with value 305.
        if (v >= 256) v += static_cast<std::uint32_t>(from - start);
        put(static_cast<int>(end - from), v);
    }
    put(width - produced, kBackground);
    return out;
}
}  // namespace

// Copies the runs into nodes that the row owns; the tail pointer keeps them in their given order.
DrawBeautyLineRLERunRow::DrawBeautyLineRLERunRow(const std::vector<Run>& runs) {
    BeautyLineRunNode* tail = nullptr;
    for (const Run& r : runs) {
        auto* n = new BeautyLineRunNode;
        n->length = r.length;
        n->value = r.value;
        if (tail) tail->next = n;
        else head_ = n;
        tail = n;
    }
}

DrawBeautyLineRLERunRow::~DrawBeautyLineRLERunRow() {
    while (head_) {
        BeautyLineRunNode* next = head_->next;
        delete head_;
        head_ = next;
    }
}

std::vector<Run> DrawBeautyLineRLERunRow::runs() const {
    std::vector<Run> out;
    for (const BeautyLineRunNode* n = head_; n; n = n->next) out.push_back({n->length, n->value});
    return out;
}

DrawBeautyLineRLERunArray::DrawBeautyLineRLERunArray(QORIStream& in) : DrawRLERunArray(in) { read_rows(in, nullptr); }

DrawBeautyLineRLERunArray::DrawBeautyLineRLERunArray(QORIStream& in, const IntRect& window) : DrawRLERunArray(in) {
    read_rows(in, &window);
}

// Below version 58 the tones sit inline after each per-pixel run; from 58 they follow all the rows
// as one block. In both forms offset counts the tones claimed so far, which is what gives each
// per-pixel run its value.
void DrawBeautyLineRLERunArray::read_rows(QORIStream& in, const IntRect* window) {
    const int v = in.version();
    const int w = inq_width(), h = inq_height();
    long long offset = 0;  // running count of per-pixel tone bytes
    std::vector<unsigned char> inline_tones;
    std::vector<std::vector<Run>> stored;
    stored.reserve(static_cast<std::size_t>(h));
    for (int y = 0; y < h && in.error() == 0; ++y) {
        std::vector<Run> runs;
        long long sum = 0;
        if (v < 58) {
            // Inline tones; the last run is kept at its stored length.
            const int need = w < 2 ? 1 : w;
            while (sum < need && in.error() == 0) {
                int l = 0;
                in >> l;
                if (in.error() != 0) break;
                // Bit 15 marks a per-pixel run: 0x8005 is followed by five tone bytes. If it is
                // the first such run its value is 256, and the next one gets 261.
                if (l & 0x8000) {
                    const int n = l & 0x7fff;
                    runs.push_back({static_cast<std::uint16_t>(n), static_cast<std::uint32_t>(256 + offset)});
                    for (int i = 0; i < n && in.error() == 0; ++i) {
                        char c = 0;
                        in.get(c);
                        inline_tones.push_back(static_cast<unsigned char>(c));
                    }
                    offset += n;
                    sum += n;
                } else {
                    char c = 0;
                    in.get(c);
                    runs.push_back({static_cast<std::uint16_t>(l), static_cast<unsigned char>(c)});
                    sum += static_cast<std::uint16_t>(l);
                }
            }
        } else {
            // Versions 58 to 84 carry one extra number before each row's runs; it is read only to
            // reach them.
            if (v < 85) {
                int ignored = 0;
                in >> ignored;
            }
            // The tone starts again at background in every row and then holds until a code changes
            // it.
            std::uint32_t tone = kBackground;
            while (sum < w && in.error() == 0) {
                int d = 0;
                in >> d;
                if (in.error() != 0) break;
                int length;
                std::uint32_t value;
                // A positive code is a per-pixel run of that length. From -255 to 0 it sets the
                // tone, and a length code follows; below -255 it is itself a length at the current
                // tone.
                if (d > 0) {
                    length = d & 0xffff;
                    value = static_cast<std::uint32_t>(256 + offset);
                    offset += length;
                } else {
                    if (d >= -255) {
                        tone = static_cast<std::uint32_t>(-d);
                        in >> d;
                        if (in.error() != 0) break;
                    }
                    // For codes below -255 this comes to -d - 255, so -256 means 1 pixel. The
                    // codes -40, -300 give 45 pixels of tone 40, and a following -356 gives 101
                    // more of the same tone.
                    length = static_cast<int>((65281LL - d) & 0xffff);
                    value = tone;
                }
                // The clip comes after offset has moved by the full stored length, so the tones of
                // the pixels cut off are still skipped and later runs keep their places.
                if (sum + length > w) length = static_cast<int>(w - sum);
                runs.push_back({static_cast<std::uint16_t>(length), value});
                sum += length;
            }
        }
        stored.push_back(std::move(runs));
    }
    if (v >= 58 && in.error() == 0) {
        ByteBuffer blob;
        in >> blob;
        if (in.error() == 0) inline_tones.assign(blob.data(), blob.data() + blob.size());
    }
    // Every per-pixel run must find its tones.
    if (in.error() == 0 && static_cast<long long>(inline_tones.size()) < offset)
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    // Runs without their tones would point at nothing, so a failure drops both, and the rows built
    // below become plain background.
    if (in.error() != 0) {
        stored.clear();
        inline_tones.clear();
    }
    tones_.set(std::move(inline_tones));

    // The window applies only from version 58; older streams keep their full rows and bounds.
    if (window && v >= 58) {
        IntRect r = *window;
        r.normalise();
        // The bounds restart at 0 with the window's size, matching rows that are now numbered from
        // the window's first line. The tones stay whole because the cut runs still index into the
        // full array.
        bounds_ = IntRect(r.height(), 0, 0, r.width());
        for (int y = 0; y < r.height(); ++y) {
            const long long sy = static_cast<long long>(r.min_y()) + y;
            static const std::vector<Run> none;
            // Lines outside the stored rows use the empty list and come out as background: with
            // min_y = -2, rows 0 and 1 are background and row 2 is stored row 0.
            const auto& src = sy >= 0 && sy < static_cast<long long>(stored.size()) ? stored[static_cast<std::size_t>(sy)] : none;
            rows_.push_back(std::make_unique<DrawBeautyLineRLERunRow>(window_of(src, r.min_x(), r.width())));
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        // After a failure there are no stored rows, yet h rows are still made, since the
        // conversion to a grayscale layer indexes one for each line.
        if (y < static_cast<int>(stored.size())) rows_.push_back(std::make_unique<DrawBeautyLineRLERunRow>(stored[static_cast<std::size_t>(y)]));
        else rows_.push_back(std::make_unique<DrawBeautyLineRLERunRow>(window_of({}, 0, w)));
    }
}

DrawBeautyLineRLERunArray::~DrawBeautyLineRLERunArray() = default;

void DrawBeautyLineRLERunArray::storer(QOROStream&) const {}

DrawRLERunRow* DrawBeautyLineRLERunArray::row(int y) const { return line_row(y); }

// Gives null for a line outside the array; the row stays owned by the array.
DrawBeautyLineRLERunRow* DrawBeautyLineRLERunArray::line_row(int y) const {
    if (y < 0 || y >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(y)].get();
}

// Re-encodes each row as packets, a repeat for a single-tone run and a literal copied from the
// shared tones for a per-pixel one, so that every new row covers exactly the width.
std::unique_ptr<GrayscaleLayer> DrawBeautyLineRLERunArray::to_grayscale_layer() const {
    const int w = inq_width(), h = inq_height();
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    rows.reserve(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        VectorSink sink;
        int produced = 0;
        // Cut at the width: rows of the oldest form may run past it.
        for (const Run& r : rows_[static_cast<std::size_t>(y)]->runs()) {
            const int n = std::min<int>(r.length, w - produced);
            if (n <= 0) continue;
            if (r.value < 256) {
                emit_run(sink, n, static_cast<unsigned char>(r.value));
            } else {
                const std::size_t at = r.value - 256;
                // A run that would read past the tones ends the row early, and the fill after the
                // loop completes it with 255.
                if (at + static_cast<std::size_t>(n) > tones_.length()) break;
                emit_literal(sink, n, tones_.data() + at);
            }
            produced += n;
        }
        if (produced < w) emit_run(sink, w - produced, 255);
        // The buffer has one byte more than the packets need; the size handed over leaves it out.
        auto* bytes = new unsigned char[sink.bytes.size() + 1];
        std::copy(sink.bytes.begin(), sink.bytes.end(), bytes);
        rows.push_back(std::make_unique<RunLengthRow>(0, w, bytes, true, static_cast<int>(sink.bytes.size())));
    }
    return std::make_unique<GrayscaleLayer>(w, h, std::move(rows));
}
