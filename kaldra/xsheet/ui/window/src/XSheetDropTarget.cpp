/*
 * Lets a level be dropped onto the sheet and pastes the clipboard's contents where it lands. The
 * payload only names the level; accepts finds the cell under the pointer and compares names, and
 * both the hover answer and the drop go through it. Digit keys held during the drag, tracked by an
 * application-wide event filter, set the spacing of the pasted keys.
 */
#include "XSheetDropTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <bitset>
#include <vector>

#include "CellRef.h"
#include "LevelDropPayload.h"
#include "QORString.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "XSheetCanvas.h"
#include "XSheetClipboard.h"
#include "XSheetView.h"

namespace {

constexpr int kDrawingKind = 2;

// The digit keys held down, seen on their way to any widget: Qt tells
// the modifiers of a drag, not other keys.
class DigitKeys : public QObject {
public:
    static DigitKeys& instance() {
        // Made at first use and kept for good; the filter is installed then, provided the
        // application object already exists.
        static DigitKeys* keys = [] {
            auto* k = new DigitKeys;
            if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(k);
            return k;
        }();
        return *keys;
    }
    int highest() const {
        // With 3 and 5 held the answer is 5. Digits 0 and 1 are passed over, and 1 is the answer
        // when nothing higher is held.
        for (int d = 9; d >= 2; --d)
            if (held_.test(static_cast<std::size_t>(d))) return d;
        return 1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int d = k->key() - Qt::Key_0;
            if (d >= 0 && d <= 9 && !k->isAutoRepeat()) held_.set(static_cast<std::size_t>(d), e->type() == QEvent::KeyPress);
        } else if (e->type() == QEvent::ApplicationDeactivate) {
            // Keys released while another program is in front are not reported here, so they would
            // otherwise seem held for good.
            held_.reset();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::bitset<10> held_;
};

}  // namespace

// Touching the key tracker here gets the filter running before the first drag starts.
XSheetDropTarget::XSheetDropTarget(XSheetCanvas* canvas) : canvas_(canvas) { DigitKeys::instance(); }

XSheetDropTarget::~XSheetDropTarget() {
    register_with(nullptr);
    remove_drop_handler(this);
}

void XSheetDropTarget::register_with(QWidget* widget) {
    // A sheet attached again keeps the site it has.
    if (widget_.data() == widget) return;
    if (!widget_.isNull()) remove_drop_site(widget_.data());
    widget_ = widget;
    if (widget != nullptr) install_drop_site(widget, this);
}

int XSheetDropTarget::held_spacing() { return DigitKeys::instance().highest(); }

SubColumnView* XSheetDropTarget::accepts(const DragData& data, int x, int y, int& frame) const {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr || !data.has_format(kLevelDropFormat)) return nullptr;
    // The drag counts y from the top, the canvas from the bottom: at height 600, y = 10 becomes
    // 590.
    double wx = x, wy = canvas_->inq_device_size_rect().height() - y;
    canvas_->canvas_to_world(wx, wy);
    CellRef hit;
    root->cell_ref_at(hit, Vector2(wx, wy));
    SubColumn* s = hit.view != nullptr ? hit.view->subcolumn() : nullptr;
    if (s == nullptr || s->type_code() != kDrawingKind || hit.frame < 1) return nullptr;
    std::vector<unsigned char> bytes;
    // Read by length and only compared: a payload over the limit is refused unread.
    if (!data.data(kLevelDropFormat, bytes) || bytes.size() > kLevelDropMaxBytes) return nullptr;
    const std::optional<std::string> name = level_drop_name(bytes);
    if (!name || *name != hit.view->inq_drop_name().c_str()) return nullptr;
    frame = hit.frame;
    return hit.view;
}

int XSheetDropTarget::drag_over(const DragData& data, int, int x, int y) {
    int frame = 0;
    return accepts(data, x, y, frame) != nullptr ? kDropCopy : kDropNone;
}

bool XSheetDropTarget::drop(const DragData& data, int, int x, int y) {
    int frame = 0;
    SubColumnView* view = accepts(data, x, y, frame);
    if (view == nullptr) return false;
    XSheetView* root = canvas_->root_view();
    // Paste works at the current sub-column and frame, so the drop position has to be made current
    // first.
    root->set_current(frame, view, false);
    XSheetClipboard::instance().paste(root, held_spacing());
    return true;
}
