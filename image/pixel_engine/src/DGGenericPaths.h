// The generic paths of the pixel-engine operations: each does an operation's
// whole job pixel by pixel through the two images' pixel engines. They define
// the result every operation engine must give. The caller has clipped the
// placement (the source's placement fields, the records' cursors) and checked
// that the destination has direct access.
#pragma once
#include "DGBitmap.h"
#include "DGImage.h"

class Matrix33;

namespace dg_generic {

enum Mode { write = 0, over = 1, put = 2 };

// drawAt, compositeAt: the clipped area, row by row.
void placed(DGImage& source, DGBitmap& dst, int mode);
// drawIn, compositeIn: nearest source pixel to each destination pixel centre.
void scaled(DGImage& source, DGBitmap& dst, double x, double y, double w, double h, int mode);
// drawAffine, compositeAffine: corners P0, P1, P2 as six doubles.
void affine(DGImage& source, DGBitmap& dst, const double* p, int mode);
// drawTransformed, compositeTransformed.
void projective(DGImage& source, DGBitmap& dst, const Matrix33& m, int mode);

}  // namespace dg_generic
