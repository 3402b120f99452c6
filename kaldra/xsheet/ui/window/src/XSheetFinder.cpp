/*
 * Keeps one search text, one set of options and one Find dialog for the program, and runs each
 * search on the sheet view of the scene that is open at that moment. Without such a view the
 * result is 0.
 */
#include "XSheetFinder.h"

#include "QORApp.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "XSheetFindDialog.h"
#include "XSheetView.h"
#include "XSheetWindowSeam.h"

XSheetFinder& XSheetFinder::instance() {
    // One per program, never deleted: the dialog lives as long.
    static XSheetFinder* finder = new XSheetFinder;
    return *finder;
}

XSheetFinder::XSheetFinder() : dialog_(std::make_unique<XSheetFindDialog>()) { dialog_->searcher = this; }

XSheetFinder::~XSheetFinder() = default;

int XSheetFinder::find_next(int direction) {
    auto* controller = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = controller != nullptr ? controller->scene_window_set() : nullptr;
    XSheetView* root = set != nullptr && set->xsheet_seam() != nullptr ? set->xsheet_seam()->view() : nullptr;
    if (root == nullptr) return 0;
    // Only the forwards bit changes here: 1 or more sets it, anything lower clears it.
    options_ = direction >= 1 ? options_ | kForwards : options_ & ~kForwards;
    return root->find(QORString(text_), options_);
}

void XSheetFinder::show_dialog() {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
