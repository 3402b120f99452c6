// Receives the samples of a PostScript image as an 8-bit RGB pixmap and, when
// the client named a file for it, writes it there as TIFF once the image ends.
// Sizes come from the program, so they are capped, and nothing is allocated
// unless the image is to be kept.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "PsInterpreter.h"

class QORPixmap;

class EpsImageSink : public PsImageSink {
public:
    // The most pixels an image may have.
    static constexpr long long kMaxPixels = 1LL << 26;
    // Without keep, or with a size or sample layout out of range, data is ignored.
    EpsImageSink(int width, int height, int bits_per_sample, int samples_per_pixel, bool keep,
                 std::string file = {});
    ~EpsImageSink() override;
    void data(const unsigned char* const* planes, int plane_count, size_t length) override;
    // The pixels so far; null when none were kept.
    QORPixmap* pixmap() const { return pixmap_.get(); }
    bool accepted() const { return accepted_; }

private:
    void put_sample(int value);

    int width_, height_, bits_, samples_;
    std::string file_;
    bool accepted_;
    std::unique_ptr<QORPixmap> pixmap_;
    int column_ = 0;
    int row_ = 0;
    unsigned char assembly_[4] = {};
    int filled_ = 0;
};
