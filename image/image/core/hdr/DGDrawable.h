// DGDrawable: what an engine-backed image offers as the source of a drawing.
// Other code draws such an image into any DGBitmap through it; the arguments
// and results are those of the DGImage operations of the same names (nonzero
// unless the call was refused).
#pragma once

class DGBitmap;
class Matrix33;

class DGDrawable {
public:
    virtual ~DGDrawable();
    virtual int drawAt(int x, int y, DGBitmap& dst) = 0;
    virtual int drawIn(double x, double y, double w, double h, DGBitmap& dst) = 0;
    virtual int drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) = 0;
    virtual int drawTransformed(const Matrix33& m, DGBitmap& dst) = 0;
    virtual int compositeAt(int x, int y, DGBitmap& dst, bool replace = false) = 0;
    virtual int compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace = false) = 0;
    virtual int compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                                bool replace = false) = 0;
    virtual int compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace = false) = 0;
    // The source rectangle of later drawings (memory rows from the top); 0 when
    // the image cannot take it.
    virtual int set_source_rect(int x, int y, int w, int h) = 0;
};
