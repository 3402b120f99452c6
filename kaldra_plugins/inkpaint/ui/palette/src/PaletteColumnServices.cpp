/*
 * Carries out what palette columns ask of the user interface: opening, raising and closing palette
 * windows, asking questions, recording palette choices and sheet lengthening, and refreshing
 * views. A window is stored in its palette entry, and open_ lists the entries whose windows were
 * opened here, which is what close_all works from. One PaletteEditLink is shared by the palette,
 * as its recorder client, and by the window's controller; closing the window detaches it from the
 * palette.
 */
#include "PaletteColumnServices.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "AlertHandler.h"
#include "CoverSheet.h"
#include "InspectorWindow.h"
#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "PalPalette.h"
#include "PaletteChanges.h"
#include "PaletteControllers.h"
#include "PaletteEditLink.h"
#include "PaletteInspectors.h"
#include "PaletteSubColumn.h"
#include "PaletteWindow.h"
#include "QORApp.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneLengthUndo.h"
#include "SubColumnView.h"
#include "XSheet.h"

namespace {

PaletteWindow* window_of(const KaldraPalette& entry) { return dynamic_cast<PaletteWindow*>(entry.window()); }

XSheet* sheet_of(SubColumn* track) { return track != nullptr ? dynamic_cast<XSheet*>(track->xsheet()) : nullptr; }

}  // namespace

PaletteColumnServices& PaletteColumnServices::instance() {
    static PaletteColumnServices one;
    return one;
}

// An entry has one window at most: an existing one is raised and the other arguments are ignored.
// Without a window, a null palette gives false.
bool PaletteColumnServices::open_palette_window(KaldraPalette& entry, PalPalette* palette,
                                                const QORFileReference* model, KeyCell* context, int index) {
    if (PaletteWindow* w = window_of(entry)) return w->raise();
    if (palette == nullptr) return false;
    auto* track = context != nullptr ? dynamic_cast<PaletteSubColumn*>(context->subcolumn()) : nullptr;
    const QORString model_key = model != nullptr ? QORFileReference(*model).local_path() : QORString("");
    auto* link = new PaletteEditLink(context, model_key, index, sheet_of(track),
                                     track != nullptr ? track->repository() : nullptr);
    palette_history(*palette);
    palette->set_recorder_client(link);
    auto* window = new PaletteWindow(palette, const_cast<QORFileReference*>(model));
    window->controller().set_link(link);
    window->set_palette_column(track);
    entry.set_window(window);
    // The entry's address is kept, so its window must be closed before the entry is destroyed or
    // moved.
    open_.push_back(&entry);
    return window->raise();
}

void PaletteColumnServices::close_palette_window(KaldraPalette& entry) {
    // Removed first, even when the entry has no window, so the loop in close_all comes to an end.
    std::erase(open_, &entry);
    PaletteWindow* w = window_of(entry);
    if (w == nullptr) return;
    // Has to precede the teardown: the name field hands over its text on losing the focus, and
    // that must not rename the palette now. The palette and link are then read while the
    // controller still exists, since it goes with the window.
    w->begin_close();
    PalPalette* palette = w->controller().palette();
    PaletteEditLink* link = w->controller().link();
    entry.set_window(nullptr);
    delete w;
    // The palette may stay in the registry beyond the scene: its link goes now.
    if (palette != nullptr && link != nullptr && palette->inq_recorder_client() == link) palette->set_recorder_client(nullptr);
}

void PaletteColumnServices::close_all() {
    while (!open_.empty()) close_palette_window(*open_.back());
}

bool PaletteColumnServices::raise_palette_window(KaldraPalette& entry) {
    PaletteWindow* w = window_of(entry);
    return w != nullptr && w->raise();
}

int PaletteColumnServices::ask_promote_or_delete(const QORMessage& message) {
    const int answer = alert5(message, QORMessage("base/Warning"), QORMessage("base/Delete"),
                              QORMessage("kalinkpaint/Promote"), QORMessage("base/Cancel"));
    // Turns the button answers into 0 for delete, 1 for promote and 2 for cancel or anything else.
    return answer == 1 ? 0 : answer == 0 ? 1 : 2;
}

void PaletteColumnServices::set_new_palette(KeyCell& key, int model, int index) {
    auto* track = dynamic_cast<PaletteSubColumn*>(key.subcolumn());
    auto* data = dynamic_cast<PaletteCellData*>(key.stored_data());
    XSheet* sheet = sheet_of(track);
    if (track == nullptr || data == nullptr) return;
    // Constructing the change already makes the choice. Without a sheet the change is deleted and
    // the choice stays, but there is no undo step for it.
    auto* change = new SetNewPaletteChange(data, model, index, track->model_key(model));
    if (sheet == nullptr) {
        delete change;
        return;
    }
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("kalinkpaint/UndoSetNewPalette"));
    PaletteKeyCellInspector::instance().refresh();
}

void PaletteColumnServices::refresh_column_views(SubColumn& column) {
    if (SubColumnView* view = SubColumnView::view_of(&column)) view->refresh();
    PaletteKeyCellInspector& page = PaletteKeyCellInspector::instance();
    // The page is refreshed whenever it shows a key, even one of another column.
    if (page.inspected_key() != nullptr) page.refresh();
}

void PaletteColumnServices::show_panel() {
    QMdiSubWindow* frame = inspector_window(QORApp::main_mdi_area()).frame();
    if (frame == nullptr) return;
    frame->show();
    frame->raise();
    if (frame->mdiArea() != nullptr) frame->mdiArea()->setActiveSubWindow(frame);
}

bool PaletteColumnServices::lengthen_sheet(SubColumn& column, int frames) {
    XSheet* sheet = sheet_of(&column);
    // Only growth counts: for a sheet of 100 frames, a request for 100 gives false and one for 120
    // goes on.
    if (sheet == nullptr || frames <= sheet->frame_count()) return false;
    auto* scene = dynamic_cast<QORScene*>(sheet->scene());
    auto* change = new SceneLengthUndo(sheet, scene != nullptr ? scene->cover_sheet() : nullptr, frames);
    // toggle does the lengthening and add_change records it. Nothing is committed here, so the
    // caller can put further changes, such as new keys, into the same step.
    change->toggle();
    sheet->add_change(change);
    return true;
}

void PaletteColumnServices::forward_column_request(QORObject* object, int value) {
    auto* track = dynamic_cast<SubColumn*>(object);
    SubColumnView* view = track != nullptr ? SubColumnView::view_of(track) : nullptr;
    if (view == nullptr) return;
    // The value is taken as the view's width. Objects that are no sub-column, or that have no
    // view, were turned away above.
    view->set_width(value);
    view->refresh();
}
