// The drop site of the exposure sheet's canvas: a level dragged from the level
// inspector onto its own drawing column pastes the clipboard's drawings at the
// frame under the pointer, spaced by the highest digit 2 to 9 held down.
#pragma once
#include <QPointer>
#include <QWidget>

#include "DragService.h"

class SubColumnView;
class XSheetCanvas;

class XSheetDropTarget : public DropHandler {
public:
    explicit XSheetDropTarget(XSheetCanvas* canvas);
    ~XSheetDropTarget() override;
    XSheetDropTarget(const XSheetDropTarget&) = delete;
    XSheetDropTarget& operator=(const XSheetDropTarget&) = delete;

    // Becomes the widget's drop site; null takes it off the one it had.
    void register_with(QWidget* widget);

    // kDropCopy when the drop would be taken at the point (widget
    // coordinates, y down), else kDropNone.
    int drag_over(const DragData& data, int key_state, int x, int y) override;
    bool drop(const DragData& data, int effect, int x, int y) override;
    void drag_leave() override {}

    // The spacing the held digit keys give: the highest of 2 to 9, else 1.
    static int held_spacing();

private:
    // The view and frame the drop would paste at; null view when refused.
    SubColumnView* accepts(const DragData& data, int x, int y, int& frame) const;

    XSheetCanvas* canvas_;
    // The widgets may go before the window that owns the target.
    QPointer<QWidget> widget_;
};
