/*
 * Builds a panel's widgets one layout item at a time, as children of the host's widget. A make
 * method creates the widget, connects the user's actions on it to the peer, and passes it to
 * place, which sizes it and enters it in the peer for lookup, resizing and destruction. Edit
 * fields and colour wells need no connection here, as they call the peer themselves. The handlers
 * hold the peer's bare address, which stays the same when take_peer hands the peer over; from then
 * on peer_ is empty and no further item can be made.
 */
#include "QtLayoutRealiser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>

#include "PanelControls.h"
#include "PanelFont.h"
#include "PanelHostWindow.h"
#include "Rectangle.h"
#include "WidgetClasses.h"

namespace {
QString qs(const QORString& s) { return QString::fromUtf8(s.c_str()); }

// Bitmap buttons name their picture: a Qt resource under :/bitmaps/.
QPixmap find_bitmap(const QString& name) {
    // The name is tried as given, then with .png added, so a layout may write "open" or
    // "open.png". A null result tells make_button to fall back to text.
    QPixmap p(QStringLiteral(":/bitmaps/") + name);
    if (p.isNull()) p = QPixmap(QStringLiteral(":/bitmaps/") + name + QStringLiteral(".png"));
    return p;
}
}  // namespace

QtLayoutRealiser::QtLayoutRealiser(PanelHostWindow* host, QWidget* parent)
    : parent_(parent), peer_(std::make_unique<QtPanelPeer>(host, parent)) {
    // The controls take the font from the widget that parents them: one font
    // change for the host rather than one per control.
    if (parent_ != nullptr && !(parent_->font() == panel_font())) parent_->setFont(panel_font());
}

void QtLayoutRealiser::place(QWidget* w, int id, const QORRectangle& rect, int anchor, int h_mode, int v_mode,
                             bool font) {
    // Each edge is cut to a whole number before the subtraction, so controls that share an edge
    // still meet. Edges at 10.6 and 20.4 give left 10 and width 10, where the width 9.8 cut by
    // itself would give 9.
    const int left = static_cast<int>(rect.min_x()), top = static_cast<int>(rect.min_y());
    const int right = static_cast<int>(rect.max_x()), bottom = static_cast<int>(rect.max_y());
    w->setGeometry(left, top, right - left, bottom - top);
    // A canvas keeps the application's font.
    if (!font) w->setFont(QApplication::font());
    // Shown with the parent, or at once when the parent is showing already.
    if (parent_ != nullptr && parent_->isVisible()) w->show();
    // Entered last, when the control already has its layout rectangle.
    peer_->add_control(id, w, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_button(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                   int v_mode, bool bitmap) {
    // For a bitmap button the label is the picture's name, not a caption.
    auto* b = new QPushButton(parent_);
    QPixmap picture = bitmap ? find_bitmap(qs(label)) : QPixmap();
    if (!picture.isNull()) {
        b->setIcon(QIcon(picture));
        // Without this Qt would scale a picture larger than the style's default icon size down to
        // it.
        b->setIconSize(picture.size());
    } else {
        b->setText(qs(label));  // a missing picture shows its name
    }
    QtPanelPeer* peer = peer_.get();
    // The button is also the connection's context, so the handler goes away with the button.
    QObject::connect(b, &QPushButton::clicked, b, [peer, id] { peer->button_pressed(id); });
    place(b, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_frame(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                  int v_mode) {
    auto* g = new QGroupBox(qs(label), parent_);
    place(g, id, rect, anchor, h_mode, v_mode);
    // Widgets made later lie on top in Qt, so a frame made after its contents would cover them.
    // Lowering puts it beneath all its siblings, earlier frames included.
    g->lower();  // the frame stays behind the controls it surrounds
}

void QtLayoutRealiser::make_tickbox(int id, const QORString& label, const QORRectangle& rect, int anchor,
                                    int h_mode, int v_mode) {
    auto* t = new PanelTickBox(qs(label), parent_);
    // The handler reads checkState because the flag that clicked carries is true for the partly
    // ticked state as well. As clicked comes from the user's clicks and not from setCheckState,
    // states set by the program are not reported.
    QtPanelPeer* peer = peer_.get();
    // The third (partly) state counts as not ticked.
    QObject::connect(t, &PanelTickBox::clicked, t, [peer, id, t] { peer->tick_box_changed(id, t->checkState() == Qt::Checked); });
    place(t, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_radiobutton(int id, const QORString& label, const QORRectangle& rect, int anchor,
                                        int h_mode, int v_mode, int group_id, int group_size, int member) {
    auto* r = new QRadioButton(qs(label), parent_);
    // Besides clearing the other buttons by itself, Qt's exclusiveness would refuse to uncheck the
    // one that is on, so set_radio_selection could not leave a group with nothing chosen.
    r->setAutoExclusive(false);  // the peer keeps the group
    // Called for every member, but only the call with a size of 0 or more is recorded; the others
    // pass -1.
    peer_->set_radio_group(group_id, group_size);
    QtPanelPeer* peer = peer_.get();
    // The report names the group by its first id and the button by its member number, not by the
    // button's own id.
    QObject::connect(r, &QRadioButton::clicked, r, [peer, group_id, member] { peer->radio_selected(group_id, member); });
    place(r, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_static_text(int id, const QORString& label, const QORRectangle& rect, int anchor,
                                        int h_mode, int v_mode) {
    auto* l = new QLabel(qs(label), parent_);
    // A QLabel centres its text vertically by default; here the text starts at the top of its
    // rectangle.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(l, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_edit_text(int id, const QORString&, const QORRectangle& rect, int anchor, int h_mode,
                                      int v_mode, int edit_kind) {
    QWidget* w = nullptr;
    // Multi-line text needs another Qt class; the remaining kinds share PanelEdit, which keeps the
    // kind to choose its report.
    if (edit_kind == kEditMultiLine) w = new PanelMultiEdit(peer_.get(), id, parent_);
    else w = new PanelEdit(peer_.get(), id, edit_kind, parent_);
    place(w, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_list(int id, const QORString&, const QORRectangle& rect, int anchor, int h_mode,
                                 int v_mode, bool single_select) {
    auto* l = new QListWidget(parent_);
    l->setSelectionMode(single_select ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
    // Lets the view measure one entry instead of all of them, which matters for long lists.
    l->setUniformItemSizes(true);
    QtPanelPeer* peer = peer_.get();
    // Gives the current row and its data, or -1 and 0 when there is none; item must not be asked
    // for row -1, as it would return null. Both handlers below keep a copy, valid as long as the
    // list they are connected to.
    auto current = [l](int& data) {
        const int row = l->currentRow();
        data = row >= 0 ? l->item(row)->data(Qt::UserRole).toInt() : 0;
        return row;
    };
    if (single_select) {
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [peer, id, current] {
            int data = 0;
            const int row = current(data);
            peer->list_selection_changed(id, row, data);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [peer, id, current] {
            int data = 0;
            const int row = current(data);
            peer->list_double_clicked(id, row, data);
        });
    } else {
        // With several rows possibly selected, only the id is reported; the rows are fetched
        // through multi_list_selection.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [peer, id] { peer->multi_list_selection_changed(id); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [peer, id] { peer->multi_list_double_clicked(id); });
    }
    place(l, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_combo(int id, const QORString&, const QORRectangle& rect, int anchor, int h_mode,
                                  int v_mode, int count, const QORString* values) {
    auto* c = new QComboBox(parent_);
    // These entries carry no data, so choosing one reports 0 as its data; entries added through
    // combo_add report the number given there.
    if (values != nullptr && count > 0) {
        // All at once: the model reports one insertion rather than one per entry.
        QStringList entries;
        entries.reserve(count);
        for (int i = 0; i < count; ++i) entries.append(qs(values[i]));
        c->addItems(entries);
    }
    QtPanelPeer* peer = peer_.get();
    // Only the user's choices report, as the selection set by the program does not.
    QObject::connect(c, &QComboBox::activated, c,
                     [peer, id, c](int index) { peer->combo_selection_changed(id, index, c->itemData(index).toInt()); });
    place(c, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_slider(Qt::Orientation o, int id, const QORRectangle& rect, int anchor, int h_mode,
                                   int v_mode) {
    auto* s = new QSlider(o, parent_);
    QtPanelPeer* peer = peer_.get();
    // Only the thumb reports: while dragged and where released; keys and page
    // clicks report nothing.
    QObject::connect(s, &QSlider::sliderMoved, s, [peer, id](int pos) { peer->slider_moved(id, pos); });
    // Reports the final position once more on release, so a drag ends with a report even if the
    // last move brought none.
    QObject::connect(s, &QSlider::sliderReleased, s, [peer, id, s] { peer->slider_moved(id, s->sliderPosition()); });
    place(s, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_h_slider(int id, const QORString&, const QORRectangle& rect, int anchor, int h_mode,
                                     int v_mode) {
    make_slider(Qt::Horizontal, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_v_slider(int id, const QORString&, const QORRectangle& rect, int anchor, int h_mode,
                                     int v_mode) {
    make_slider(Qt::Vertical, id, rect, anchor, h_mode, v_mode);
}

void QtLayoutRealiser::make_color_well(int id, const QORString& label, const QORRectangle& rect, int anchor,
                                       int h_mode, int v_mode) {
    auto* w = new PanelColourWell(peer_.get(), id, parent_);
    w->setWindowTitle(qs(label));
    place(w, id, rect, anchor, h_mode, v_mode);
    // Left until the well has its place and is known to the peer.
    w->register_drop_target();
}

void QtLayoutRealiser::make_canvas(int id, const QORString& label, const QORRectangle& rect, int anchor, int h_mode,
                                   int v_mode, bool graphic, bool opengl) {
    QWidget* w = make_widget_of_class(QStringLiteral("GraphicCanvasHWND"), parent_);
    if (w == nullptr) w = new QWidget(parent_);  // no canvas toolkit: an empty area
    w->setWindowTitle(qs(label));
    // The false keeps the panel font off the canvas, which would otherwise inherit it from the
    // parent.
    place(w, id, rect, anchor, h_mode, v_mode, false);
    if (auto* c = dynamic_cast<PanelCanvasControl*>(w)) c->make_canvas(graphic, opengl, peer_->host());
}
