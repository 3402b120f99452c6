/*
 * Carries out the commands of the current palette window. PaletteCommand::execute collects the
 * window, its palette, model, repository, sheet and model key into one Current, then hands that
 * snapshot to the helper for the command's code. The helpers check the pointers they need, because
 * a window can be open without a scene, a link or a palette. Two function-local statics outlive a
 * single command: the installed chooser, which stands in for the file dialog, and the
 * colour-correction target, which colour_correct fills and colour_correction_target gives out.
 */
#include "PaletteCommands.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "FileRequester.h"
#include "IntegerPrompt.h"
#include "KaldraPaletteRepo.h"
#include "PalLColSet.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteControllers.h"
#include "PaletteEditLink.h"
#include "PaletteEditing.h"
#include "PaletteRepoRegistry.h"
#include "PaletteSwatchCanvas.h"
#include "PaletteWindow.h"
#include "QORApp.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "TemplatePaletteList.h"
#include "VisAttSelection.h"
#include "XSheet.h"

namespace {

// Returned by reference so that set_palette_chooser can replace the very object
// choose_palette_file reads. An empty function means that the file requester is used.
PaletteChooser& chooser_slot() {
    static PaletteChooser chooser;
    return chooser;
}

// The palette chosen, or null when cancelled; a file that is no palette is
// reported and gives null.
PalPalette* choose_palette_file() {
    // An installed chooser replaces the requester altogether: its null counts as a cancel and
    // raises no alert here.
    if (chooser_slot()) return chooser_slot()();
    FileRequester requester(QORString("Import Palette"));
    static const char* const kTypes[] = {"pal", nullptr};
    if (!requester.choose_type_list(kTypes) || !requester.next_path()) return nullptr;
    const QORString path = requester.current_path();
    PalPalette* chosen = acquire_palette(QORFileReference(path, 0, false));
    if (chosen == nullptr) alert(QORMessage("kalinkpaint/CantImportPalette", MessageText(path)));
    return chosen;
}

ColourCorrectionTarget& correction() {
    static ColourCorrectionTarget target;
    return target;
}

// The colour-correction window's stand-in, made on first use and kept while
// the main frame that holds it lives (a frame's area deletes its windows).
QMdiSubWindow* correction_window() {
    // QPointer turns null by itself when an area deletes the window, so the next call builds a new
    // one instead of using a dangling pointer.
    static QPointer<QMdiSubWindow> frame;
    if (frame == nullptr) {
        frame = new QMdiSubWindow;
        // Without this, closing could delete the window; now a close only hides it, and
        // colour_correct shows the same one again.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setWindowTitle(QStringLiteral("Color Correction"));
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("Target"));
        label->setMinimumSize(220, 60);
        frame->setWidget(label);
    }
    // Reattaches the window only when the main area is not already its own, so repeated calls
    // don't add it twice.
    if (QMdiArea* area = QORApp::main_mdi_area(); area != nullptr && frame->mdiArea() != area) area->addSubWindow(frame);
    return frame;
}

struct Current {
    PaletteWindow* window = nullptr;
    PalPalette* palette = nullptr;
    QORFileReference* model = nullptr;
    KaldraPaletteRepo* repo = nullptr;
    XSheet* sheet = nullptr;
    QORString model_key;
};

// The scene's repository and sheet come first, and the window's link fills in whichever is still
// null. The model key comes from the link alone, so it stays empty for a window without one. With
// no window the other fields keep their nulls.
Current current_of(QORApp_PBC& app) {
    Current c;
    c.window = PaletteWindow::current();
    if (c.window == nullptr) return c;
    c.palette = c.window->controller().shown_palette();
    c.model = PaletteWindow::current_model();
    auto* scenes = dynamic_cast<SceneController*>(&app);
    QORScene* scene = scenes != nullptr ? scenes->current_scene() : nullptr;
    c.repo = scene != nullptr ? PaletteRepoRegistry::instance().find(scene) : nullptr;
    c.sheet = scene != nullptr ? scene->xsheet() : nullptr;
    if (PaletteEditLink* link = c.window->controller().link()) {
        c.model_key = link->model_key;
        if (c.repo == nullptr) c.repo = link->repository();
        if (c.sheet == nullptr) c.sheet = link->sheet();
    }
    return c;
}

// The repository makes the name before the palette is created. A failed creation is reported and
// leaves the repository's list as it was, since the palette is added only afterwards.
void new_palette(const Current& c) {
    if (c.model == nullptr || c.repo == nullptr || c.palette == nullptr) return;
    const QORString name = c.repo->new_palette_name(c.model_key);
    PalPalette* made = create_palette(*c.model, name, *c.palette, false);
    if (made == nullptr) {
        alert(QORMessage("kalinkpaint/CantCreatePalette"));
        return;
    }
    c.repo->add_palette(c.model_key, made);
    c.repo->palette_added(c.model_key, nullptr);
}

void number_of_columns(const Current& c) {
    PaletteWindowController& controller = c.window->controller();
    IntegerPrompt prompt(QORMessage("kalinkpaint/ChangeNumColumns"), QORMessage("kalinkpaint/NumColumns"));
    const int n = prompt.ask(controller.canvas_columns(), 1, 50);
    // Checks the answer again, so a result outside 1 to 50 leaves the columns unchanged.
    if (n >= 1 && n <= 50) controller.set_canvas_columns(n);
}

// Refreshes the shared target and the label on each call, as the window is reused. A palette named
// Skin with 3 selected attributes reads "Skin: 3 attributes"; without a palette the name part is
// empty.
void colour_correct(const Current& c) {
    QMdiSubWindow* frame = correction_window();
    ColourCorrectionTarget& t = correction();
    t.palette = c.palette;
    t.attributes = static_cast<int>(c.window->controller().selected_attributes().size());
    t.shown = true;
    if (auto* label = frame->findChild<QLabel*>(QStringLiteral("Target"))) {
        const QORString name = c.palette != nullptr ? c.palette->name() : QORString("");
        label->setText(QStringLiteral("%1: %2 attributes").arg(QString::fromUtf8(name.c_str())).arg(t.attributes));
    }
    frame->show();
    frame->raise();
}

void promote(const Current& c) {
    if (c.palette == nullptr) return;
    if (c.palette->kind() == PalPalette::kPrimary) {
        alert(QORMessage("kalinkpaint/AlreadyPrimary", MessageText(c.palette->name())));
        return;
    }
    // The model key is taken from the link, so without a link there is no key to promote under.
    if (c.window->controller().link() != nullptr && c.repo != nullptr) c.repo->promote(c.model_key, c.palette);
}

// Pastes the used colours of a chosen palette into the shown one by name. The paste ends as one
// recorded step or is rolled back, and the chosen palette is registered whether or not anything
// was pasted.
void import_palette(const Current& c) {
    if (c.palette == nullptr) return;
    PalPalette* source = choose_palette_file();
    if (source == nullptr) return;
    // Fetched before the paste because palette_history binds a manager to a palette that has none;
    // the record or rollback below then works on the palette's bound manager.
    ChangeManager& history = palette_history(*c.palette);
    VisAttSelection carried(*source, source->inq_used_indices());
    // Only the colours the chosen palette's grid places are carried: without
    // one the paste would answer true having changed nothing.
    if (carried.inq_positions(IntVector2(0, 0)).empty()) {
        alert(QORMessage("kalinkpaint/NothingToImport",
                         MessageText(source->file() != nullptr ? source->file()->local_path() : source->name())));
        register_palette(source);
        return;
    }
    PalLColSet created, changed;
    PalTemplate* t = c.palette->inq_template();
    // The last two arguments depend on the target: the first is true only for a template that may
    // be edited, the second for fewer than two attributes, so a count of 1 gives true and 2 gives
    // false.
    const bool pasted = carried.paste_by_name(*c.palette, c.palette->inq_used_indices(), created, changed,
                                              t != nullptr && t->may_edit(), c.palette->inq_count() < 2);
    if (pasted) history.record(QORMessage("kalinkpaint/UndoImportPalette"));
    else history.rollback();
    // The chosen palette stays known to the registry, as palettes read from files are.
    register_palette(source);
    c.window->controller().refresh();
}

}  // namespace

void set_palette_chooser(PaletteChooser chooser) { chooser_slot() = std::move(chooser); }

const ColourCorrectionTarget& colour_correction_target() { return correction(); }

void PaletteCommand::execute(QORApp_PBC& app) {
    const Current c = current_of(app);
    if (c.window == nullptr) return;
    switch (code_) {
    case kNew: new_palette(c); break;
    case kDelete: delete_scene_palette(c.repo, c.model_key, c.palette, c.model, c.sheet); break;
    case kClearSelection: c.window->controller().clear_selection(); break;
    case kColumns: number_of_columns(c); break;
    case kSelectAll: c.window->controller().select_all(); break;
    case kColourCorrect: colour_correct(c); break;
    case kPromote: promote(c); break;
    case kImport: import_palette(c); break;
    default: break;
    }
}

