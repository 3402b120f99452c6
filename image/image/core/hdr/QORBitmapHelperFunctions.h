// Type codes across bitmaps, pixmaps and the pixel engine, which share pixel
// layouts, and moving pixel memory between a bitmap and a pixmap without
// copying: lending it (a view) or handing it over (the giver is deleted).
#pragma once

class DGImage;
class QORBitmap;
class QORImage_VBC;
class QORPixmap;

namespace QORBitmapPixmapHelperFunctions {
// Unknown codes are reported on the program-error stream and give 0.
int pixmap_type_for_bitmap_type(int bitmap_type);
int bitmap_type_for_pixmap_type(int pixmap_type);

// Handing over: null (bitmap untouched) when it is null, invalid or borrows
// its memory; otherwise a pixmap owning the memory, and the bitmap is deleted.
QORPixmap* pixmap_from_bitmap(QORBitmap* bitmap);
// Lending: a pixmap over the bitmap's memory, not owning it; null when the
// bitmap is not valid. The bitmap must outlive it.
QORPixmap* pixmap_view_of_bitmap(QORBitmap* bitmap);
// Handing over: null when the pixmap is null, not loaded or does not own its
// memory (it then stays the caller's); otherwise a bitmap owning the memory,
// and the pixmap is deleted.
QORBitmap* bitmap_from_pixmap(QORPixmap* pixmap);
// Handing over an image of any kind: converted to the bitmap of the same
// colour space, depth and alpha first when it is not one. Null (image
// untouched) when it is null, invalid or borrows its pixels; null (image
// deleted) when the conversion fails. Defined with the image operations
// (image_ops), which do the conversion.
QORPixmap* pixmap_from_image(QORImage_VBC* image);
}  // namespace QORBitmapPixmapHelperFunctions

namespace QORBitmapDGHelperFunctions {
// 0 for types without an engine type (4, 5, 8) and unknown codes, silently.
int engine_type_for_bitmap_type(int bitmap_type);
// Unknown codes are reported on the program-error stream and give 0.
int bitmap_type_for_engine_type(int engine_type);
// Lending: an engine image over the bitmap's memory (not owned); null when the
// bitmap is not valid or its type has no engine type. The caller deletes it.
DGImage* engine_image_of_bitmap(QORBitmap* bitmap);
}  // namespace QORBitmapDGHelperFunctions
