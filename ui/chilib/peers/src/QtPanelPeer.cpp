/*
 * Carries out panel operations on Qt widgets found by control id. The widgets are held twice: in
 * the geometry table for lookup by id, and in creation order for destruction. Most operations look
 * up the id, cast to the Qt class they need, and do nothing when the control is missing or of
 * another class. Changes the program makes to lists and combos are done with the widget's signals
 * blocked, so that they are not reported back as the user's. After destroy_controls the tables are
 * empty and there is no resizer.
 */
#include "QtPanelPeer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>
#include <algorithm>

#include "PanelControls.h"
#include "QtControlValues.h"
#include "ResizeRule.h"

namespace {
QString qs(const QORString& s) { return QString::fromUtf8(s.c_str()); }

template <class T>
T* as(QWidget* w) {
    return qobject_cast<T*>(w);
}
}  // namespace

// The resizer is given the address of geometry_, so geometry_ must stay declared before resizer_:
// it is then built first and destroyed last.
QtPanelPeer::QtPanelPeer(PanelHostWindow* host, QWidget* parent)
    : PanelPeer(host), geometry_(parent), resizer_(std::make_unique<ControlResizer>(&geometry_)) {}

// Called here because the base destructor can no longer reach this override. After an earlier
// destroy_controls it finds nothing left to delete.
QtPanelPeer::~QtPanelPeer() { destroy_controls(); }

void QtPanelPeer::add_control(int id, QWidget* control, int anchor, int h_mode, int v_mode) {
    geometry_.add(id, control);
    // Entered here even if the id is already in use: the table then finds the later control only,
    // but both are deleted with the panel.
    controls_.emplace_back(control);
    if (resizer_) resizer_->add_rule(new EdgeResizeRule(anchor, id, h_mode, v_mode));
}

void QtPanelPeer::set_radio_group(int first_id, int size) {
    // Only a group's first button is asked for its size; the peer keeps the
    // sizes itself, as a property by name costs a search of the class's
    // properties per button.
    if (size < 0) return;
    // A first id seen before has its size replaced, so each group keeps a single entry.
    for (auto& [first, n] : radio_groups_) {
        if (first == first_id) {
            n = size;
            return;
        }
    }
    radio_groups_.emplace_back(first_id, size);
}

void QtPanelPeer::destroy_controls() {
    // Newest first: the events still posted for a control lie at the queue's
    // end, so Qt's removal of them shifts none of the others.
    for (auto c = controls_.rbegin(); c != controls_.rend(); ++c) delete c->data();
    controls_.clear();
    radio_groups_.clear();
    geometry_.clear();
    // Goes after the controls and the table it works on; resizer() returns null from here on, and
    // add_control then adds no rule.
    resizer_.reset();
}

void QtPanelPeer::list_add(int id, const QORString& text, int data) {
    if (auto* list = as<QListWidget>(control(id))) {
        auto* item = new QListWidgetItem(qs(text));
        item->setData(Qt::UserRole, data);
        // Silences the list's own signals only; its model still tells the view about the new
        // entry.
        QSignalBlocker block(list);
        list->addItem(item);
    }
}

void QtPanelPeer::list_clear(int id) {
    if (auto* list = as<QListWidget>(control(id))) {
        // Clearing a list with a selected row would otherwise emit itemSelectionChanged.
        QSignalBlocker block(list);
        list->clear();
    }
}

// An index out of range means no selection: in a list of 3 entries, 3 or -1 leaves nothing
// selected.
void QtPanelPeer::list_select(int id, int index) {
    if (auto* list = as<QListWidget>(control(id))) {
        QSignalBlocker block(list);
        if (index < 0 || index >= list->count()) {
            list->clearSelection();
            // clearSelection leaves the current row where it was, so it is reset separately.
            list->setCurrentRow(-1);
        } else {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
    }
}

int QtPanelPeer::list_selection(int id, int* data) {
    auto* list = as<QListWidget>(control(id));
    if (list == nullptr) return -1;
    const int row = list->currentRow();
    // A row can be current without being selected, so both are checked. On -1 the caller's data is
    // left untouched.
    if (row < 0 || !list->item(row)->isSelected()) return -1;
    if (data) *data = list->item(row)->data(Qt::UserRole).toInt();
    return row;
}

void QtPanelPeer::multi_list_deselect_all(int id) {
    if (auto* list = as<QListWidget>(control(id))) {
        QSignalBlocker block(list);
        list->clearSelection();
    }
}

// Adds the row to those already selected; an index out of range is ignored, where list_select
// would clear the selection.
void QtPanelPeer::multi_list_select(int id, int index) {
    auto* list = as<QListWidget>(control(id));
    if (list == nullptr || index < 0 || index >= list->count()) return;
    QSignalBlocker block(list);
    list->item(index)->setSelected(true);
}

// Fills the arrays in ascending row order and returns the number filled, at most max. With rows 1,
// 4 and 6 selected and max 2, indices gets 1 and 4 and the result is 2, so a result equal to max
// may mean that more are selected. The arrays need room for max entries; data may be null.
int QtPanelPeer::multi_list_selection(int id, int max, int* indices, int* data) {
    auto* list = as<QListWidget>(control(id));
    if (list == nullptr || indices == nullptr) return 0;
    int n = 0;
    for (int row = 0; row < list->count() && n < max; ++row) {
        if (!list->item(row)->isSelected()) continue;
        indices[n] = row;
        if (data) data[n] = list->item(row)->data(Qt::UserRole).toInt();
        ++n;
    }
    return n;
}

// The setters below differ in name only: the id, not the setter, decides which control changes.
void QtPanelPeer::set_text(int id, const QORString& text) { set_control_text(control(id), qs(text)); }

void QtPanelPeer::set_static_text(int id, const QORString& text) { set_text(id, text); }
void QtPanelPeer::set_frame_label(int id, const QORString& text) { set_text(id, text); }
void QtPanelPeer::set_button_label(int id, const QORString& text) { set_text(id, text); }
void QtPanelPeer::set_radio_label(int id, const QORString& text) { set_text(id, text); }
void QtPanelPeer::set_tick_box_label(int id, const QORString& text) { set_text(id, text); }
void QtPanelPeer::set_edit_text(int id, const QORString& text) { set_text(id, text); }

QORString QtPanelPeer::edit_text(int id) const {
    QWidget* w = control(id);
    // Only edit fields have edit text; for other controls the result is empty, not their label.
    if (as<QLineEdit>(w) == nullptr && as<QPlainTextEdit>(w) == nullptr) return QORString("");
    return QORString(control_text(w).toUtf8().constData());
}

// Relies on the group's ids running on from the first: first id 200, size 3 and index 1 check 201
// and uncheck 200 and 202. An index outside the group unchecks them all, and an unknown group has
// size 0 and stays as it is. setChecked emits no clicked, so nothing is reported.
void QtPanelPeer::set_radio_selection(int first_id, int index) {
    if (control(first_id) == nullptr) return;
    int size = 0;
    for (auto [first, n] : radio_groups_)
        if (first == first_id) size = n;
    for (int i = 0; i < size; ++i) {
        if (auto* b = as<QAbstractButton>(control(first_id + i))) b->setChecked(i == index);
    }
}

void QtPanelPeer::set_real_text(int id, double value, int decimals) {
    // Fixed notation with '.' as the point whatever the locale, which leading_real can read back:
    // 2.5 with 2 decimals gives "2.50". Negative decimals count as 0.
    set_edit_text(id, QORString(QString::number(value, 'f', std::max(0, decimals)).toUtf8().constData()));
}

void QtPanelPeer::set_integer_text(int id, int value) {
    set_edit_text(id, QORString(QByteArray::number(value).constData()));
}

// Set the range before the position, since Qt holds the value within the current range: 150 given
// to a new slider, whose range is 0 to 99, becomes 99 and stays so when the range grows to 200.
void QtPanelPeer::set_slider_range(int id, int min, int max) {
    if (auto* s = as<QSlider>(control(id))) s->setRange(min, max);
}
void QtPanelPeer::set_slider_tick_frequency(int id, int frequency) {
    if (auto* s = as<QSlider>(control(id))) {
        s->setTickInterval(frequency);
        // A frequency of 0 or less hides the ticks. On a vertical slider TicksBelow means to the
        // right.
        s->setTickPosition(frequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    }
}
void QtPanelPeer::set_slider_position(int id, int position) {
    // No blocking is needed: unless the thumb is held, setValue emits neither of the signals that
    // make_slider listens to.
    if (auto* s = as<QSlider>(control(id))) s->setValue(position);
}
void QtPanelPeer::set_h_slider_range(int id, int min, int max) { set_slider_range(id, min, max); }
void QtPanelPeer::set_h_slider_tick_frequency(int id, int f) { set_slider_tick_frequency(id, f); }
void QtPanelPeer::set_h_slider_position(int id, int p) { set_slider_position(id, p); }
void QtPanelPeer::set_v_slider_range(int id, int min, int max) { set_slider_range(id, min, max); }
void QtPanelPeer::set_v_slider_tick_frequency(int id, int f) { set_slider_tick_frequency(id, f); }
void QtPanelPeer::set_v_slider_position(int id, int p) { set_slider_position(id, p); }

void QtPanelPeer::set_tick_box_state(int id, TickState state) { set_control_check(control(id), state); }

void QtPanelPeer::set_tick_box_three_state(int id, bool three_state) {
    if (auto* b = as<QCheckBox>(control(id))) b->setTristate(three_state);
}

TickState QtPanelPeer::tick_box_state(int id) const { return control_check(control(id)); }

void QtPanelPeer::combo_add(int id, const QORString& text, int data) {
    if (auto* c = as<QComboBox>(control(id))) {
        QSignalBlocker block(c);
        // Qt makes the first entry added to an empty combo current by itself, so combo_selection
        // returns 0 from then on; combo_select with -1 undoes this.
        c->addItem(qs(text), data);
    }
}
void QtPanelPeer::combo_clear(int id) {
    if (auto* c = as<QComboBox>(control(id))) {
        QSignalBlocker block(c);
        c->clear();
    }
}
void QtPanelPeer::combo_select(int id, int index) {
    if (auto* c = as<QComboBox>(control(id))) {
        QSignalBlocker block(c);
        // An index out of range leaves no entry chosen.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    }
}
int QtPanelPeer::combo_selection(int id, int* data) {
    auto* c = as<QComboBox>(control(id));
    // With nothing chosen the result is -1 and the caller's data is left untouched.
    if (c == nullptr || c->currentIndex() < 0) return -1;
    if (data) *data = c->currentData().toInt();
    return c->currentIndex();
}

void QtPanelPeer::set_colour(int id, const QORColour& colour) {
    if (auto* well = dynamic_cast<ColourWell*>(control(id))) well->set_colour(colour);
}

void QtPanelPeer::redraw() {
    // update only queues the repaint, so several calls in a row are painted once.
    if (QWidget* w = parent_widget()) w->update();
}

void QtPanelPeer::enable(int id, bool on) {
    if (QWidget* w = control(id)) w->setEnabled(on);
}
void QtPanelPeer::show(int id, bool on) {
    // A control hidden here before the host is shown stays hidden when the host appears, as Qt
    // does not show children that were hidden explicitly.
    if (QWidget* w = control(id)) w->setVisible(on);
}

GraphicCanvas* QtPanelPeer::graphic_canvas(int id) {
    // PanelCanvasControl is no QObject, so qobject_cast, and with it as, cannot be used here.
    auto* c = dynamic_cast<PanelCanvasControl*>(control(id));
    return c ? c->canvas() : nullptr;
}
