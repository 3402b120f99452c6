// The grey 8-bit image (kind 1) whose rows are run-length rows; row 0 is the
// bottom row of the picture and an absent row reads as background.
#pragma once
#include <memory>
#include <vector>

#include "QORImage_VBC.h"
#include "QORImageDescriptor.h"
#include "RunLengthRow.h"

class RunLengthImage : public QORImage_VBC {
public:
    // All rows absent; a negative size counts as 0.
    RunLengthImage(int width, int height);
    RunLengthImage(const RunLengthImage& other);
    RunLengthImage& operator=(const RunLengthImage&) = delete;
    ~RunLengthImage() override;

    // Reads width, height and, per row, a presence flag, the row's x, width,
    // length and packets; null (stream error set) on malformed or short input.
    static RunLengthImage* read_from(QORIStream& in);
    // Writes the form read_from reads (an extension of the root's empty part).
    void store_rows(QOROStream& out) const;

    QORObject* copy() const override;
    const QORImageDescriptor& image_descriptor() const override { return desc_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    // Null for an absent row or i outside 0 to height - 1.
    RunLengthRow* row(int i) const;
    // Replaces (deleting) the row at i; with i out of range nothing is stored
    // and the row stays the caller's (answered false).
    bool set_row(int i, RunLengthRow* row);
    // The row at i, now the caller's; the entry becomes absent.
    RunLengthRow* take_row(int i);
    // Writes row i (width pixels; 255 for an absent row); false when i is out of
    // range or the row's code was malformed (then padded with 255).
    bool decode_row(int i, unsigned char* dst) const;

private:
    int width_ = 0;
    int height_ = 0;
    QORImageDescriptor desc_;
    std::vector<std::unique_ptr<RunLengthRow>> rows_;
};
