#include "PluginInfoController.h"

#include <QMdiSubWindow>

#include "LayoutBuilder.h"
#include "LayoutRegistry.h"
#include "PanelFormWindow.h"
#include "QORDLL.h"

namespace {
const QORDLL* library_at(int index) {
    // Null covers a missing list, an index out of range and an entry that is not a QORDLL.
    const QORLinkedList* list = known_dlls();
    if (!list || index < 0 || index >= list->count()) return nullptr;
    return dynamic_cast<const QORDLL*>(list->at(index));
}
}  // namespace

void PluginInfoController::describe_layout() {
    // The registry keeps the layout under its name, so a second window must not build it again.
    if (layout_registry().find(kLayoutName)) return;
    LayoutBuilder b(kLayoutName);
    b.add_frame(kListFrame, "LIST_FRAME", "Plugins");
    b.add_list(kList, "LIST", true);
    b.add_frame(kDescFrame, "DESC_FRAME", "Description");
    b.add_static_text(kDescText, "DESC_TEXT", "TODO");
    b.add_frame(kCopyFrame, "COPY_FRAME", "Copyright");
    b.add_static_text(kCopyText, "COPY_TEXT", "TODO");
    struct Place {
        int id, x, y, w, h;
    };
    static const Place places[] = {{kListFrame, 5, 5, 410, 245},   {kList, 11, 20, 395, 225},
                                   {kDescFrame, 5, 255, 200, 120}, {kDescText, 15, 270, 186, 13},
                                   {kCopyFrame, 215, 255, 200, 120}, {kCopyText, 220, 270, 186, 13}};
    for (const Place& p : places) b.add_resizing(p.id, p.x, p.y, p.w, p.h, -1, 0, 0, 0);
    b.define_initial_size(421, 380);
    b.release_layout();
}

PanelFormWindow* PluginInfoController::make_window(QMdiArea* area, PluginInfoController* controller) {
    describe_layout();
    auto* w = make_panel_window(area);
    w->set_title(kLayoutName);
    if (!w->attach_panel(kLayoutName, kLayoutName, controller)) {
        // On failure only the window is deleted here; the controller stays the caller's to free.
        delete w;
        return nullptr;
    }
    controller->set_window(w);
    controller->fill_list();
    return w;
}

void PluginInfoController::fill_list() {
    // Entries of another type are left out, but i still counts them, as it is the position in
    // known_dlls().
    if (const QORLinkedList* list = known_dlls())
        for (int i = 0; i < list->count(); ++i)
            if (const auto* dll = dynamic_cast<const QORDLL*>(list->at(i))) list_add(kList, dll->location(), i);
    set_static_text(kDescText, "");
    set_static_text(kCopyText, "");
}

void PluginInfoController::list_selection_changed(int id, int index, int) {
    if (id != kList) return;
    const QORDLL* dll = library_at(index);
    if (!dll) return;
    set_static_text(kDescText, dll->info().description);
    set_static_text(kCopyText, dll->info().notice);
}

bool PluginInfoController::may_close() {
    // Closing hides the frame and is then refused, so the window SceneController keeps can be
    // shown again.
    if (window_ && window_->frame()) window_->frame()->hide();
    return false;
}
