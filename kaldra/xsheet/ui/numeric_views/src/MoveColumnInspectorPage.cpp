/*
 * Connects the move column page with the column views by translating between column modes and
 * radio button numbers. The page widget is built on the first request and reloaded only if it
 * exists, while mode changes are passed to each view's apply_mode.
 */
#include "MoveColumnInspectorPage.h"

#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "NodeColumnUI.h"
#include "NumericPages.h"

MoveColumnInspectorPage& MoveColumnInspectorPage::instance() {
    // Allocated and never deleted, so the page it owns is not torn down during static destruction,
    // when the Qt application may be gone.
    static MoveColumnInspectorPage* one = new MoveColumnInspectorPage;
    return *one;
}

MoveColumnInspectorPage::MoveColumnInspectorPage() = default;
MoveColumnInspectorPage::~MoveColumnInspectorPage() = default;

InspectorPage* MoveColumnInspectorPage::inspector_page() {
    if (page_ == nullptr) page_ = std::make_unique<MFCMoveColumnInspector>(this);
    return page_.get();
}

void MoveColumnInspectorPage::refresh_page() {
    if (page_ != nullptr) page_->load();
}

int MoveColumnInspectorPage::radio_of_mode(int mode) {
    switch (mode) {
        case MoveColumn::kSeparate: return 0;
        case MoveColumn::kCombined: return 1;
        case MoveColumn::kPolar: return 3;
        // Path, and any mode not listed, falls to radio 2, the place kPath has in kModes below.
        default: return 2;
    }
}

int MoveColumnInspectorPage::mode_of_radio(int radio) {
    static constexpr int kModes[4] = {MoveColumn::kSeparate, MoveColumn::kCombined, MoveColumn::kPath,
                                      MoveColumn::kPolar};
    // A radio number outside 0 to 3 gives -1, which apply_mode refuses as a negative mode.
    return radio >= 0 && radio < 4 ? kModes[radio] : -1;
}

std::vector<MoveColumnView*> MoveColumnInspectorPage::selection() const {
    std::vector<MoveColumnView*> out;
    for (SubColumn* s : inspected_column_list())
        if (auto* view = dynamic_cast<MoveColumnView*>(SubColumnView::view_of(s)))
            if (view->inq_column_ui() == static_cast<const SubColumnInspector*>(this)) out.push_back(view);
    return out;
}

int MoveColumnInspectorPage::mode_choice() const {
    const std::vector<MoveColumnView*> s = selection();
    MoveColumn* first = s.empty() ? nullptr : s.front()->move_column();
    // With no column to ask, kPath stands in, so the page shows radio 2.
    return radio_of_mode(first != nullptr ? first->mode() : MoveColumn::kPath);
}

void MoveColumnInspectorPage::set_mode(int mode) {
    for (MoveColumnView* view : selection()) view->apply_mode(mode);
    if (page_ != nullptr) page_->activate();
}
