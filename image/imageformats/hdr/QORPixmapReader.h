// Base of the image file readers. A concrete reader is made for one file (by
// find_pixmap_reader or its descriptor's factory) and implements read; load, the
// call a lazy QORPixmap makes, wraps it with what every format shares: depth
// conversion, premultiplying straight alpha, the side file's gamma, white
// stripping, a caller's pixel operation and dimming.
#pragma once
#include "QORPixmap.h"
#include "QORPixmapRWBase.h"

class PixOp;

class QORPixmapReader : public QORPixmapRWBase, public QORPixmapLoader {
    QOR_DECLARE_CLASS(QORPixmapReader)
public:
    QORPixmapReader() = default;
    explicit QORPixmapReader(QORIStream& in);
    QORPixmapReader(const QORPixmapReader&) = delete;
    QORPixmapReader& operator=(const QORPixmapReader&) = delete;
    ~QORPixmapReader() override;

    // The format's own read. header_only: describe the image on the pixmap
    // (QORPixmap::reset and the setters) without allocating; otherwise also
    // allocate_data and fill the pixels. Failures go through report_error or
    // report_system_error.
    virtual void read(QORPixmap* pixmap, bool header_only) = 0;

    // read; convert_depth when bits is not 0; then, unless header_only,
    // finish_read, strip white, the post-read operation and dimming. True when
    // this read reported no error (the code is cleared first).
    bool load(QORPixmap* pixmap, bool header_only, int bits, bool dim, bool strip_white) override;
    // To bits per sample: a new description when header_only, else the pixels
    // converted in place; a failed conversion leaves opaque black of that depth.
    void convert_depth(QORPixmap* pixmap, bool header_only, int bits);
    // Premultiplies when the file holds straight alpha, then applies the gamma.
    void finish_read(QORPixmap* pixmap);

    // Reads the side file beside the image (its extension replaced by ".ali")
    // into the pixmap (dpi, aspect ratio, origin, no-noise) and this reader
    // (premultiply needed, gamma). A missing side file is not an error; bad
    // entries are reported on standard output and skipped.
    void read_side_file(const QORString& image_file_name, QORPixmap* pixmap);

    bool premultiply_needed() const { return premultiply_needed_; }
    void set_premultiply_needed(bool on) { premultiply_needed_ = on; }
    bool gamma_given() const { return gamma_given_; }
    double gamma() const { return gamma_; }
    void set_gamma(double gamma, bool given) {
        gamma_ = gamma;
        gamma_given_ = given;
    }
    PixOp* post_read_operation() const { return post_read_operation_; }
    // Takes ownership; the previous operation is deleted.
    void set_post_read_operation(PixOp* op);

private:
    bool premultiply_needed_ = false;
    bool gamma_given_ = false;
    double gamma_ = 1.0;
    PixOp* post_read_operation_ = nullptr;  // owned
};
