#include "XSheetPageGrid.h"

#include <string>
#include <utility>

#include "GraphicCanvas.h"
#include "QORDate.h"
#include "Settings.h"
#include "XSheetTextStyle.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

namespace {

// The label text and its placement each keep their own one-entry width cache.
XSheetTextStyle& placement_style() {
    static XSheetTextStyle* style = new XSheetTextStyle(0, static_cast<int>(XSheetPageGrid::kBandHeight / 2));
    return *style;
}

}  // namespace

XSheetPageGrid::XSheetPageGrid(XSheetView* root, int pages_across, std::vector<QORRectangle> pages)
    : root_(root), pages_across_(pages_across > 0 ? pages_across : 1), pages_(std::move(pages)) {}

bool XSheetPageGrid::reserve_band(QORRectangle& page) const {
    const double bottom = page.min_y() + kBandHeight;
    if (bottom <= page.max_y()) page = QORRectangle(bottom, page.min_x(), page.max_y(), page.max_x());
    return true;
}

void XSheetPageGrid::page_label(QORString& out, const QORRectangle& page) const {
    const double top = root_ != nullptr ? root_->bounds().max_y() : 0.0;
    const Vector2 probe(page.centre().x, page.centre().y - (top + 130.0));
    int n = 0, letter = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i].contains(probe)) continue;
        n = static_cast<int>(i) / pages_across_ + 1;
        letter = static_cast<int>(i) % pages_across_;
        break;
    }
    std::string sheet = std::to_string(n);
    sheet += static_cast<char>('A' + letter);
    const QORString date = QORDate().format(2), time = QORTime().format(1);
    GraphicCanvas* canvas = root_ != nullptr ? root_->inq_canvas() : nullptr;
    XSheetTextStyle& font = XSheetTextStyle::label_style();
    if (canvas != nullptr) font.select(canvas);
    XSheetViewHost* host = root_ != nullptr ? root_->inq_host() : nullptr;
    const QORString path = host != nullptr ? host->inq_scene_path() : QORString();
    if (defaults_int("PrintFullPath", 0) != 0) {
        out = QORString(std::string(36, ' ').c_str()) + sheet.c_str() + ":" +
              (path.is_empty() ? QORString("Untitled") : path) + ":" + date + ":" + time;
        return;
    }
    const QORString leaf = path.leaf_name();
    out = QORString("Sheet ") + sheet.c_str() + " : " + (leaf.is_empty() ? QORString("Untitled") : leaf) + " : " +
          date + " : " + time;
    if (font.inq_text_width(out, canvas) > page.width()) out = QORString(sheet.c_str());
}

void XSheetPageGrid::label_position(Vector2& out, const QORString& label, const QORRectangle& page) const {
    const double w = placement_style().inq_text_width(label, root_ != nullptr ? root_->inq_canvas() : nullptr);
    out = Vector2(page.centre().x - w / 2.0, page.min_y() + 0.2 * kBandHeight);
}
