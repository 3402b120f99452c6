// DGBitmap: a raster record with a clip rectangle and a fill colour; the
// destination of every pixel-engine drawing operation. Display windows clip it
// to their damaged rectangle while they redraw.
#pragma once
#include <cstdint>

#include "DGImageRecord.h"
#include "DGTypes.h"

class DGBitmap {
public:
    DGBitmap() = default;
    // A bitmap over the record's memory, clipped to the whole raster.
    explicit DGBitmap(const DGImageRecord& record);
    DGBitmap(const DGBitmap&) = default;
    DGBitmap& operator=(const DGBitmap&) = default;
    virtual ~DGBitmap();

    // Sets the fill word from four channel values in 0 to 1, by the record's
    // layout and bits per channel.
    virtual void pack_colour(float r, float g, float b, float a);
    virtual bool has_alpha();
    // Hooks around every pixel access of an operation; no bitmap here needs them.
    virtual void begin_access();
    virtual void end_access();
    // Writes the fill word over every row of the raster (not only the clip).
    virtual void fill();
    // The record; a subclass may describe its memory by another one.
    virtual DGImageRecord& record();

    // The clip rectangle (pixels, y up), kept inside the raster.
    void set_clip(int x, int y, int w, int h);
    void reset_clip();
    int clip_x() const { return clip_x_; }
    int clip_y() const { return clip_y_; }
    int clip_width() const { return clip_width_; }
    int clip_height() const { return clip_height_; }

    // Places the rectangle (x, y, w, h) on the clip rectangle: sets the record's
    // x_start, y_start and cursor (the top-left pixel of the area), and gives the
    // pixels cut at the left and at the top and the clipped size. True when
    // something remains.
    bool clip_to(int x, int y, int w, int h, int& offset_x, int& offset_y, int& clipped_width,
                 int& clipped_height);

    void set_filtered(bool filtered);
    bool filtered() { return (record().flags & DG_FILTERED) != 0; }

    uint32_t fill_colour() const { return fill_colour_; }
    void set_fill_colour(uint32_t word) { fill_colour_ = word; }

protected:
    DGImageRecord record_;
    int32_t clip_x_ = 0;
    int32_t clip_y_ = 0;
    int32_t clip_width_ = 0;
    int32_t clip_height_ = 0;
    uint32_t fill_colour_ = 0;
};
