/*
 * Connects a palette window's swatch canvas, attribute text and name field to the palette being
 * shown. The base controller passes selection and display calls to the canvas and rewrites the
 * attribute text when the selection changes; the derived ones add the window binding, the
 * palette's tables and renaming. bind has to come before attach_canvas, which sets display flags
 * from the base class upwards. The current controller and the active context handle are shared by
 * all controllers, and a controller removes itself from both when destroyed.
 */
#include "PaletteControllers.h"

#include <QLabel>
#include <QLineEdit>

#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PalTemplateTable.h"
#include "PaletteEditLink.h"
#include "PaletteInspectors.h"
#include "PaletteLookupTable.h"
#include "PaletteNameCheck.h"
#include "PaletteSwatchCanvas.h"
#include "PaletteWindow.h"
#include "PaletteWindowFrame.h"
#include "QORFileReference.h"
#include "TemplatePaletteList.h"

namespace {

// Gives a reference to the pointer itself, so make_current and the destructor can assign through
// it.
PaletteEditController*& current_slot() {
    static PaletteEditController* current = nullptr;
    return current;
}

// The editing context's handles, one per controller.
int next_handle() {
    // Counting starts at 1, which leaves 0 free to mean that no controller's context is active.
    static int n = 0;
    return ++n;
}

int& context_handle() {
    static int handle = 0;
    return handle;
}

}  // namespace

// ---- PaletteEditController --------------------------------------------------------

PaletteEditController::PaletteEditController() : handle_(next_handle()) {}

// Clears the shared slots only where they name this controller, so destroying one window doesn't
// deactivate another.
PaletteEditController::~PaletteEditController() {
    if (current_slot() == this) current_slot() = nullptr;
    if (context_handle() == handle_) context_handle() = 0;
}

PaletteEditController* PaletteEditController::current() { return current_slot(); }
void PaletteEditController::make_current(PaletteEditController* controller) { current_slot() = controller; }

void PaletteEditController::activate() {
    context_handle() = handle_;
    refresh_attribute_view();
}

void PaletteEditController::show_palette(PalPalette* palette) {
    if (canvas_ != nullptr) canvas_->show_palette(palette);
    refresh_attribute_view();
}

// Does nothing until a canvas is set. The two arguments are unused at this level;
// PaletteViewController uses them. The callback captures this, so the controller must still exist
// whenever the canvas reports a selection change.
void PaletteEditController::attach_canvas(int, int) {
    if (canvas_ == nullptr) return;
    canvas_->reset_layout();
    canvas_->set_display_flag(0, 1);
    canvas_->set_display_flag(1, 0);
    canvas_->selection_changed = [this] { refresh_attribute_view(); };
}

void PaletteEditController::set_canvas_value(int value) {
    if (canvas_ == nullptr) return;
    canvas_->set_display_value(value);
    // Passes on the value read back from the canvas rather than the argument, so the handler sees
    // what the canvas actually holds.
    canvas_value_changed(canvas_->display_value());
}

std::vector<int> PaletteEditController::selected_attributes() const {
    return canvas_ != nullptr ? canvas_->selection() : std::vector<int>{};
}

void PaletteEditController::select_attributes(const std::vector<int>& indices) {
    if (canvas_ != nullptr) canvas_->select(indices);
}

void PaletteEditController::set_canvas_flag(int flag) {
    if (canvas_ != nullptr) canvas_->set_display_flag(2, flag);
}

void PaletteEditController::select_all() {
    if (canvas_ != nullptr) canvas_->select_all();
}

void PaletteEditController::clear_selection() {
    if (canvas_ != nullptr) canvas_->clear_selection();
}

PalPalette* PaletteEditController::shown_palette() const { return canvas_ != nullptr ? canvas_->shown_palette() : nullptr; }

PalTemplate* PaletteEditController::shown_template() const {
    PalPalette* p = shown_palette();
    return p != nullptr ? p->inq_template() : nullptr;
}

// Gives -1 without a canvas, which refresh_attribute_view takes as no selection.
int PaletteEditController::selected_attribute() const { return canvas_ != nullptr ? canvas_->selected_attribute() : -1; }

void PaletteEditController::refresh() {
    if (canvas_ != nullptr) canvas_->update();
    refresh_attribute_view();
}

int PaletteEditController::canvas_columns() const { return canvas_ != nullptr ? canvas_->columns() : 1; }

void PaletteEditController::set_canvas_columns(int n) {
    if (canvas_ != nullptr) canvas_->set_columns(n);
}

// Shows "(none)" unless there is a palette and the selected index exists in it. The has_attribute
// test also covers an index left over from a palette that lacks that attribute.
void PaletteEditController::refresh_attribute_view() {
    if (attribute_view_ == nullptr) return;
    PalPalette* p = shown_palette();
    const int i = selected_attribute();
    if (p == nullptr || i < 0 || !p->has_attribute(i)) {
        attribute_view_->setText(QStringLiteral("(none)"));
        return;
    }
    PalTemplate* t = p->inq_template();
    const QORString slot = t != nullptr ? PalLColRef(t, i).inq_name() : QORString("");
    float r = 0, g = 0, b = 0, a = 0;
    p->inq_attribute(i).inq_colour().get_rgba(&r, &g, &b, &a);
    // Adding 0.5 before the cast rounds to the nearest integer: a component of 0.5 gives 127.5 +
    // 0.5 = 128, and 1.0 gives 255. Alpha is read with the others but not shown.
    attribute_view_->setText(QStringLiteral("%1 (%2)\nR %3  G %4  B %5")
                                 .arg(QString::fromUtf8(slot.c_str() != nullptr ? slot.c_str() : ""))
                                 .arg(i)
                                 .arg(static_cast<int>(r * 255 + 0.5f))
                                 .arg(static_cast<int>(g * 255 + 0.5f))
                                 .arg(static_cast<int>(b * 255 + 0.5f)));
}

// ---- PaletteViewController ----------------------------------------------------------

void PaletteViewController::attach_canvas(int first, int second) {
    // The base call resets the layout and sets flags 0 and 1, so it runs before flag 2 and the
    // display value are applied.
    PaletteEditController::attach_canvas(first, second);
    set_canvas_flag(first);
    set_canvas_value(second);
}

// Must run before attach_canvas, which leaves layout and callback unset while canvas_ is null.
void PaletteViewController::bind(PaletteWindow* window, PaletteSwatchCanvas* canvas) {
    window_ = window;
    canvas_ = canvas;
}

// ---- PaletteWindowController -------------------------------------------------------

PaletteWindowController::PaletteWindowController(PalPalette* palette)
    : palette_(palette), templates_(std::make_unique<PalTemplateTable>()) {
    // The template goes into entry 1 before the lookup table is built on the model table. A null
    // palette leaves both tables without one.
    if (palette_ != nullptr) templates_->set(1, palette_->inq_template());
    lookup_ = std::make_unique<PaletteLookupTable>(templates_.get(), false);
    if (palette_ != nullptr) lookup_->set_palette(palette_);
}

PaletteWindowController::~PaletteWindowController() {
    // The table refers to the model table: it goes first.
    lookup_.reset();
    templates_.reset();
}

void PaletteWindowController::attach_canvas(int first, int second) {
    PaletteViewController::attach_canvas(first, second);
    if (canvas_ != nullptr) {
        canvas_->set_multiple_selection(true);
        // Turns on flags 3, 4 and 5; flags 0 to 2 were set by the base classes above.
        for (int i = 3; i < 6; ++i) canvas_->set_display_flag(i, 1);
    }
    if (window_ != nullptr) window_->frame().form()->set_name_text(QString::fromUtf8(palette_name().c_str()));
}

QORString PaletteWindowController::palette_name() const {
    return palette_ != nullptr ? palette_->name() : QORString("");
}

// Renames the palette if the name is accepted among the model's other palettes, then writes the
// resulting name back to the form. renaming_ stops a nested call, such as one set off by that
// write, from starting a second rename. An unchanged name returns early and records no step.
void PaletteWindowController::set_name(const QORString& name) {
    if (closing_ || renaming_ || palette_ == nullptr) return;
    if (name == palette_->name()) return;
    renaming_ = true;
    QORFileReference* model = PaletteWindow::current_model();
    // The window's own model takes precedence over the current window's, which may belong to
    // another palette window.
    if (window_ != nullptr && window_->model() != nullptr) model = window_->model();
    QORString accepted;
    // Without a model there is nothing to check the name against: accepted stays empty and the
    // palette keeps its name.
    if (model != nullptr) {
        std::unique_ptr<QORFileReferenceList> refs(model->referrers("Palettes"));
        TemplatePaletteList* list =
            make_palette_list(refs.get(), 0, model->lookup_attribute("Name"), nullptr, nullptr, nullptr, nullptr, 0);
        std::vector<QORString> taken;
        // Leaves out the palette being renamed, so that its own present name doesn't count as
        // taken.
        if (list != nullptr)
            for (PalPalette* p : list->palettes())
                if (p != nullptr && p != palette_) taken.push_back(p->name());
        // Needs the list to exist still, so it comes before the delete.
        release_palette_list(list);
        delete list;
        accepted = accept_palette_name(name, taken);
    }
    if (!accepted.is_empty()) {
        palette_->rename(accepted);
        if (ChangeManager* history = palette_->inq_change_manager())
            history->record(QORMessage("kalinkpaint/RenamePaletteStep"));
        // Tells the repository under the link's model key and refreshes the key-cell page, which
        // lists palettes by name.
        if (link_ != nullptr && link_->repository() != nullptr) {
            link_->repository()->models_changed(link_->model_key);
            PaletteKeyCellInspector::instance().refresh();
        }
    }
    // Reads the name from the palette, not from the argument, so a refused entry is replaced by
    // the old name.
    if (window_ != nullptr) window_->frame().form()->set_name_text(QString::fromUtf8(palette_->name().c_str()));
    renaming_ = false;
}

// Makes this controller current for the duration of the redraw and then puts the previous one
// back. If there was none, this one stays current. The context handle set by activate is not put
// back.
void PaletteWindowController::refresh() {
    PaletteEditController* previous = current();
    make_current(this);
    activate();
    PaletteEditController::refresh();
    // The palette reaches the canvas on the first refresh; the flag is cleared beforehand so that
    // show_palette runs here only once.
    if (first_refresh_) {
        first_refresh_ = false;
        show_palette(palette_);
    }
    if (previous != nullptr && previous != this) make_current(previous);
}
