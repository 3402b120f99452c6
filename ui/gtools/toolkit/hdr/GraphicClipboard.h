// The program's one clipboard of display graphics: the items that copied or
// cut graphics leave, pasted back onto a canvas each a little further down
// and right of the last paste. It lives in the process only.
#pragma once
#include <memory>
#include <vector>

#include "Vector.h"

class GraphicCanvas;

// What a display graphic leaves on the clipboard when copied or cut.
class GraphicClipboardItem {
public:
    virtual ~GraphicClipboardItem() = default;
    // Puts a new graphic made from the item onto the canvas, moved by the offset.
    virtual void paste(GraphicCanvas& canvas, const Vector2& offset) = 0;
};

class GraphicClipboard {
public:
    static GraphicClipboard& instance();

    // Starts a copy or cut: the earlier items are freed, so that a paste
    // gives only what the last copy or cut put in.
    void prepare(bool cut);
    // Taken over; graphics call it from their copy and cut operations.
    void add(std::unique_ptr<GraphicClipboardItem> item);
    // After the first paste, each paste first steps the offset by 2 % of the
    // canvas's visible world width in x and y.
    void paste(GraphicCanvas& canvas);

    bool has_content() const { return has_content_; }
    bool was_cut() const { return was_cut_; }
    const Vector2& paste_offset() const { return paste_offset_; }
    std::size_t size() const { return items_.size(); }
    // Empty, never pasted, offset (0, 0): for tests.
    void reset();

private:
    std::vector<std::unique_ptr<GraphicClipboardItem>> items_;
    bool pasted_before_ = false;
    Vector2 paste_offset_;
    bool has_content_ = false;
    bool was_cut_ = false;
};
