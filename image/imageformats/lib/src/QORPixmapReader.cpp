/*
 * Runs a concrete reader and brings its result into the form the caller asked for. After a read
 * without error, load converts the depth, premultiplies, applies gamma, strips white, runs the
 * owned extra operation and dims, in that order. A header-only load stops after the depth step.
 */
#include "QORPixmapReader.h"

#include "PixOp.h"
#include "PixOpConvertType.h"
#include "PixOpDim.h"
#include "PixOpLookup.h"
#include "PixOpPremultiply.h"
#include "PixOpStripWhite.h"
#include "QORClass.h"
#include "QORColour.h"

QOR_DEFINE_ABSTRACT_CLASS(QORPixmapReader, "QORPixmapRWBase", -1)

QORPixmapReader::QORPixmapReader(QORIStream& in) : QORPixmapRWBase(in) {}

QORPixmapReader::~QORPixmapReader() { delete post_read_operation_; }

void QORPixmapReader::set_post_read_operation(PixOp* op) {
    // Setting the same operation again must do nothing, since the delete below would free the
    // object being kept.
    if (op == post_read_operation_) return;
    delete post_read_operation_;
    post_read_operation_ = op;
}

bool QORPixmapReader::load(QORPixmap* pixmap, bool header_only, int bits, bool dim, bool strip_white) {
    if (pixmap == nullptr) return false;
    clear_error();
    read(pixmap, header_only);
    // The pixmap keeps what the failed read left.
    if (error_code() != PIXMAP_NO_ERROR) return false;
    // A bits value of 0 keeps the depth the file came with.
    if (bits != 0) convert_depth(pixmap, header_only, bits);
    if (!header_only) {
        finish_read(pixmap);
        if (strip_white) {
            PixOpStripWhite op;
            op.apply_in_place(pixmap);
        }
        if (post_read_operation_ != nullptr) post_read_operation_->apply_in_place(pixmap);
        if (dim) {
            PixOpDim op;
            op.apply_in_place(pixmap);
        }
    }
    return error_code() == PIXMAP_NO_ERROR;
}

void QORPixmapReader::convert_depth(QORPixmap* pixmap, bool header_only, int bits) {
    if (pixmap == nullptr || bits == pixmap->bits_per_sample()) return;
    const int width = pixmap->width();
    const int height = pixmap->height();
    const uint32_t samples = pixmap->samples_per_pixel();
    // There are no pixels to convert, so just the declared depth changes.
    if (header_only) {
        pixmap->reset(width, height, samples, bits, 0);
        return;
    }
    if (pixmap->data() == nullptr) return;
    PixOpConvertType op(static_cast<int>(samples), bits, !pixmap->no_noise(), premultiply_needed_);
    if (op.apply_in_place(pixmap)) return;
    // When conversion fails, the pixmap still gets the requested depth, filled with colour 0.0 if
    // memory allows.
    pixmap->reset(width, height, samples, bits, 0);
    if (pixmap->allocate_data()) pixmap->set_colour(QORColour(0.0));
}

void QORPixmapReader::finish_read(QORPixmap* pixmap) {
    if (pixmap == nullptr || pixmap->data() == nullptr) return;
    // Premultiplying comes before gamma, so the gamma step works on premultiplied values.
    if (premultiply_needed_) PixOpPremultiply().apply(pixmap);
    if (gamma_given_) {
        PixOpGamma op(gamma_);
        op.apply_in_place(pixmap);
    }
}
