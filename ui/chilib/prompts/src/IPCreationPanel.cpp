/*
 * Makes four arrow buttons act as a radio group and turns the chosen one into an orientation and
 * then into a code. A click runs the action set in the constructor, which reticks the buttons,
 * maps the id to 1 to 4, stores it and calls the orientation_updated() hook. Since the choice is
 * stored at the click, run() merely reports how the dialog ended.
 */
#include "IPCreationPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "DialogTemplate.h"
#include "ProgramError.h"

namespace {

// The button pictures: an arrow pointing the way the button sits.
QPixmap arrow_picture(int quarter_turns) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(12, 12);
    // Turn 0 points up and y grows downward, so each step turns clockwise: at turn 1 the tip (0,
    // -9) lands on (9, 0), pointing right.
    p.rotate(90.0 * quarter_turns);
    QPainterPath arrow;
    arrow.moveTo(0, -9);
    arrow.lineTo(7, 0);
    arrow.lineTo(2.5, 0);
    arrow.lineTo(2.5, 9);
    arrow.lineTo(-2.5, 9);
    arrow.lineTo(-2.5, 0);
    arrow.lineTo(-7, 0);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::black);
    // Painting has to end before the pixmap is handed back, as p would still be active on it.
    p.end();
    return pm;
}

// The orientation each button stands for.
int orientation_of(int id) {
    switch (id) {
    case IPCreationPanel::kBottom: return 1;
    case IPCreationPanel::kTop: return 2;
    case IPCreationPanel::kLeft: return 3;
    case IPCreationPanel::kRight: return 4;
    default: return 1;
    }
}

}  // namespace

const DialogTemplate& IPCreationPanel::dialog_template() {
    static const DialogTemplate t{702, "Image Orientation", 147, 113,
                                  {{1005, DialogItemKind::kStatic, "Select an Image Orientation", 22, 5, 110, 8, 0},
                                   {kTop, DialogItemKind::kButton, "", 60, 16, 26, 22, dialog_item_flags::kToggle},
                                   {kRight, DialogItemKind::kButton, "", 92, 40, 26, 22, dialog_item_flags::kToggle},
                                   {kBottom, DialogItemKind::kButton, "", 60, 64, 26, 22, dialog_item_flags::kToggle},
                                   {kLeft, DialogItemKind::kButton, "", 28, 40, 26, 22, dialog_item_flags::kToggle},
                                   {dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 48, 93, 50, 14, 0}}};
    return t;
}

IPCreationPanel::IPCreationPanel() : dialog_(std::make_unique<RealisedDialog>(dialog_template())) {
    // In clockwise order, so that the index doubles as the arrow's quarter turns.
    const int ids[] = {kTop, kRight, kBottom, kLeft};
    for (int turn = 0; turn < 4; ++turn) {
        const int id = ids[turn];
        dialog_->set_item_picture(id, arrow_picture(turn));
        dialog_->set_check(id, id == kBottom ? TickState::kTicked : TickState::kUnticked);
        // These buttons choose; only OK ends the dialog.
        dialog_->set_item_action(id, [this, id] { button_clicked(id); });
    }
}

IPCreationPanel::~IPCreationPanel() = default;

// Neither checks n nor moves the ticks; a value outside 1 to 4 shows up in orientation_code().
void IPCreationPanel::set_orientation(int n, bool) { orientation_ = n; }

void IPCreationPanel::set_orientation_and_update(int n, bool update) {
    set_orientation(n, update);
    if (update) orientation_updated();
}

int IPCreationPanel::orientation_code() const {
    switch (orientation_) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 2;
    case 4: return 3;
    default: program_error_stream("IPCreationPanel_WIN32", __LINE__) << "Default case reached.\n"; return 4;
    }
}

void IPCreationPanel::button_clicked(int id) {
    // All four are rewritten, so a click on the button already ticked leaves it ticked instead of
    // toggling it off.
    for (int other : {kTop, kRight, kBottom, kLeft})
        dialog_->set_check(other, other == id ? TickState::kTicked : TickState::kUnticked);
    set_orientation_and_update(orientation_of(id), true);
}

bool IPCreationPanel::run() { return dialog_runner().run_modal(*dialog_) == dialog_results::kOK; }

IPCreationPanel& image_orientation_panel() {
    // Built on the first call and never deleted, so its widgets are not torn down during static
    // destruction.
    static IPCreationPanel* panel = new IPCreationPanel;
    return *panel;
}
