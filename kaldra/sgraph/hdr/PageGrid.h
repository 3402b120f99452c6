// The print pages of the scene-graph canvas: a grid of sheet-sized pages
// fitted around the nodes, with page centres, the rectangle of all pages and
// the caption printed under each page.
#pragma once
#include <ctime>
#include <functional>

#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

// What the grid asks of the window it divides.
class PageGridClient {
public:
    virtual ~PageGridClient() = default;
    // World bounds of the nodes; empty when there are none.
    virtual BoundRect node_area() const = 0;
    virtual QORString scene_name() const = 0;
};

class PageGrid {
public:
    static constexpr double kSheetWidth = 595.000008;
    static constexpr double kSheetHeight = 842.00004;
    static constexpr double kMargin = 40.0;
    static constexpr double kCaptionBand = 40.0;
    static constexpr double kPageWidth = kSheetWidth - 2 * kMargin;
    static constexpr double kPageHeight = kSheetHeight - 2 * kMargin - kCaptionBand;
    // No page count along either axis goes beyond this, whatever the nodes' extent.
    static constexpr int kMaxPagesAlong = 1000;

    // The caption's clock; the local time by default.
    using Clock = std::function<std::time_t()>;

    explicit PageGrid(PageGridClient* client);

    void compute();
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int columns_left() const { return columns_left_; }
    int rows_up() const { return rows_up_; }
    double origin_y() const { return origin_y_; }
    int page_count() const { return columns_ * rows_; }

    int row_of(int n) const { return (n - 1) / columns_; }
    int column_of(int n) const { return n - row_of(n) * columns_ - 1; }
    Vector2 page_centre(int n) const;
    Vector2 caption_position(int n) const;
    double margin() const { return kMargin; }
    QORRectangle grid_rect() const;
    // The first page whose centre lies in the rectangle; 0 when none.
    int page_at(const QORRectangle& r) const;
    QORString caption(int n) const;
    // "A" to "Z", then "AA", "AB" … as spreadsheet columns; "" below 1.
    static QORString column_letter(int k);

    void set_clock(Clock clock) { clock_ = std::move(clock); }

private:
    PageGridClient* client_;
    int columns_ = 1;
    int rows_ = 1;
    int columns_left_ = 1;
    int rows_up_ = 1;
    double origin_y_ = 0.0;
    Vector2 corner_;
    Clock clock_;
};
