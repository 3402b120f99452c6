/*
 * Divides the plane into printed pages and works out which of them the nodes touch. compute asks
 * the client for the node area and sets the page counts, the corner and origin_y_; the positions,
 * the grid rectangle and the page search read those values, so it has to run before them. Pages
 * are numbered from 1, with row 0 at the top and column 0 at the left. The caption names a page by
 * row number and column letter.
 */
#include "PageGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "QORDate.h"
#include "Settings.h"

namespace {

// How often "while (limit <= start) start -= step" runs, capped; far-off
// or non-finite extents stay bounded.
int steps_down_to(double start, double limit, double step, int cap) {
    if (std::isnan(limit)) return 0;
    if (!(limit <= start)) return 0;
    // Landing exactly on the limit takes one more step: from 50 down to -50 by 100 gives 1 + 1 =
    // 2.
    const double k = std::floor((start - limit) / step) + 1.0;
    return std::isfinite(k) ? static_cast<int>(std::min<double>(k, cap)) : cap;
}

// How often "while (start < limit) start += step" runs, capped.
int steps_up_to(double start, double limit, double step, int cap) {
    if (std::isnan(limit)) return 0;
    if (!(start < limit)) return 0;
    const double k = std::ceil((limit - start) / step);
    // The lower bound of 1 covers a distance so small that the division rounds to 0, as the loop
    // would still run once.
    return std::isfinite(k) ? static_cast<int>(std::clamp<double>(k, 1.0, cap)) : cap;
}

}  // namespace

PageGrid::PageGrid(PageGridClient* client) : client_(client) {}

// Column 0 of the plane is centred on x = 0. With pages 100 wide and nodes from -60 to 60,
// steps_down_to gives 2 columns, the middle one included, and steps_up_to adds 1, so there are 3
// and the corner lies at -150. An empty area leaves the earlier values standing.
void PageGrid::compute() {
    const BoundRect area = client_ != nullptr ? client_->node_area() : BoundRect();
    if (area.is_empty()) return;
    const double W = kPageWidth, H = kPageHeight;
    origin_y_ = 60.0 - H / 2.0;
    const QORRectangle& r = area.rect();
    const double x0 = r.min_x(), y0 = r.min_y(), x1 = r.max_x(), y1 = r.max_y();
    // Page counts by arithmetic rather than by stepping a page at a time:
    // node positions come from files, and a node at 1e30 must not hang.
    const int cap = kMaxPagesAlong;
    // The bottom edge of the page row centred on origin_y_: rows reaching above it are counted in
    // rows_up_, and those below it are added to make rows_.
    const double row_edge = origin_y_ - H / 2.0;
    columns_left_ = steps_down_to(W / 2.0, x0, W, cap);
    columns_ = std::clamp(columns_left_ + steps_up_to(W / 2.0, x1, W, cap), 1, cap);
    rows_up_ = steps_down_to(y1, row_edge, H, cap);
    rows_ = std::clamp(rows_up_ + steps_up_to(y0, row_edge, H, cap), 1, cap);
    columns_left_ = std::min(columns_left_, columns_);
    rows_up_ = std::min(rows_up_, rows_);
    corner_ = {-(columns_left_ - 0.5) * W, -(rows_ - rows_up_ + 0.5) * H};
}

Vector2 PageGrid::page_centre(int n) const {
    const int row = row_of(n), column = column_of(n);
    // Rows count downwards while y grows upwards, hence the minus sign on row.
    return {(column - columns_left_ + 1) * kPageWidth, (rows_up_ - row - 1) * kPageHeight + origin_y_};
}

// The caption sits in the middle of the margin strip under the page.
Vector2 PageGrid::caption_position(int n) const {
    Vector2 p = page_centre(n);
    p.y -= kPageHeight / 2.0 + kMargin / 2.0;
    return p;
}

// Reaches one margin below the bottom row, which leaves room for that row's captions.
QORRectangle PageGrid::grid_rect() const {
    const double y = corner_.y + origin_y_ - kMargin;
    return QORRectangle(Vector2{corner_.x, y}, Vector2{corner_.x + columns_ * kPageWidth, y + rows_ * kPageHeight + kMargin});
}

// Gives the lowest-numbered page whose centre lies in the rectangle, or 0 when there is none.
int PageGrid::page_at(const QORRectangle& r) const {
    for (int n = 1; n <= page_count(); ++n)
        if (r.contains(page_centre(n))) return n;
    return 0;
}

// Counts as A to Z, then AA: there is no zero digit, so k is lowered before each division. For 27
// it becomes 26, giving A and leaving 1, which gives the second A. Zero or less gives an empty
// string.
QORString PageGrid::column_letter(int k) {
    std::string s;
    while (k > 0) {
        --k;
        s.insert(s.begin(), static_cast<char>('A' + k % 26));
        k /= 26;
    }
    return QORString(s.c_str());
}

QORString PageGrid::caption(int n) const {
    QORString name = client_ != nullptr ? client_->scene_name() : QORString();
    if (name.text() == nullptr || *name.text() == 0) name = "Untitled";
    // A clock_ that is set replaces the system time.
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    QORDate date;
    QORTime time;
    date.set_from_local_time(&tm);
    time.set_from_local_time(&tm);
    // Rows and columns count from 0 inside, so row 1, column 2 is shown as 2C.
    const std::string page = std::to_string(row_of(n) + 1) + column_letter(column_of(n) + 1).c_str();
    const std::string d = date.format(2).c_str(), t = time.format(1).c_str();
    std::string text;
    if (defaults_bool("PrintFullPath", false))
        text = std::string(13, ' ') + page + ":" + name.c_str() + ":" + d + ":" + t;
    else
        text = "Sheet " + page + " : " + name.c_str() + " : " + d + " : " + t;
    return QORString(text.c_str());
}
