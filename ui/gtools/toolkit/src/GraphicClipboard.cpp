/*
 * Keeps the items of the last copy or cut for pasting. A copy or cut calls prepare first and then
 * add for each item; prepare leaves the paste offset as it was.
 */
#include "GraphicClipboard.h"

#include "GraphicCanvas.h"

GraphicClipboard& GraphicClipboard::instance() {
    static GraphicClipboard clipboard;
    return clipboard;
}

void GraphicClipboard::prepare(bool cut) {
    items_.clear();
    has_content_ = true;
    was_cut_ = cut;
}

void GraphicClipboard::add(std::unique_ptr<GraphicClipboardItem> item) {
    if (item) items_.push_back(std::move(item));
}

void GraphicClipboard::paste(GraphicCanvas& canvas) {
    // At a visible width of 200, successive pastes land at 0, 4 and 8.
    if (pasted_before_) {
        const double step = canvas.inq_world_rect().width() * 0.02;
        paste_offset_.x += step;
        paste_offset_.y += step;
    }
    pasted_before_ = true;
    for (const auto& item : items_) item->paste(canvas, paste_offset_);
}

void GraphicClipboard::reset() {
    items_.clear();
    pasted_before_ = false;
    paste_offset_ = Vector2();
    has_content_ = false;
    was_cut_ = false;
}
