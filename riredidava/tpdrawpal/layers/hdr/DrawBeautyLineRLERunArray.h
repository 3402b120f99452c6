// The anti-aliased line layer of older drawing files: run-length rows of
// tones, a run holding one tone (255 is background) or an offset into a tone
// buffer shared by the whole layer. Only read, and converted to a gray layer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "DrawRLERunArray.h"

class GrayscaleLayer;
struct BeautyLineRunNode;

// An owned byte array and its length.
class ToneBuffer {
public:
    ToneBuffer() = default;
    ToneBuffer(const ToneBuffer&) = delete;
    ToneBuffer& operator=(const ToneBuffer&) = delete;
    void set(std::vector<unsigned char> bytes) { bytes_ = std::move(bytes); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

class DrawBeautyLineRLERunRow : public DrawRLERunRow {
public:
    // Values 0 to 255 are a tone; from 256 on, the run's tones start at
    // offset value - 256 of the layer's buffer.
    struct Run {
        std::uint16_t length;
        std::uint32_t value;
    };
    explicit DrawBeautyLineRLERunRow(const std::vector<Run>& runs);
    ~DrawBeautyLineRLERunRow() override;

    // Rows of this kind are only walked from their head.
    std::uint32_t length() const override { return 0; }
    int kind_low() const override { return 0; }
    int kind_high() const override { return 0; }
    const RLERunCursor& seek(int) override { return cursor_; }

    std::vector<Run> runs() const;

private:
    BeautyLineRunNode* head_ = nullptr;
};

class DrawBeautyLineRLERunArray : public DrawRLERunArray {
    QOR_DECLARE_CLASS(DrawBeautyLineRLERunArray)
public:
    // The rows in the form of the stream's version. Per-pixel tones beyond
    // the stored tone bytes fail the stream.
    explicit DrawBeautyLineRLERunArray(QORIStream& in);
    // Only the window's pixels of the stored layer; window pixels beyond it
    // are background. Streams older than 58 are read at their stored size.
    DrawBeautyLineRLERunArray(QORIStream& in, const IntRect& window);
    DrawBeautyLineRLERunArray(const DrawBeautyLineRLERunArray&) = delete;
    DrawBeautyLineRLERunArray& operator=(const DrawBeautyLineRLERunArray&) = delete;
    ~DrawBeautyLineRLERunArray() override;

    // Writes nothing: the form is only read.
    void storer(QOROStream& out) const override;
    DrawRLERunRow* row(int y) const override;
    DrawBeautyLineRLERunRow* line_row(int y) const;
    const ToneBuffer& tones() const { return tones_; }

    // Row i becomes the run-length byte row of row i, cut or padded to the width.
    std::unique_ptr<GrayscaleLayer> to_grayscale_layer() const;

private:
    void read_rows(QORIStream& in, const IntRect* window);
    std::vector<std::unique_ptr<DrawBeautyLineRLERunRow>> rows_;
    ToneBuffer tones_;
};
