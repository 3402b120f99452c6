/*
 * Builds the bar's controls from a fixed table and carries values between them, the Values struct
 * and the window. A user's action first reads the controls into the values with update_data(true),
 * then calls the matching operation of SwatchWindow; the window answers by changing the values and
 * calling update_data(false). While values are being exchanged exchanging_ is set, and the
 * handlers return at once. Controls are found by template id through the geometry object, so an id
 * used in the exchange must have a line in the table.
 */
#include "DrawingWindowDialogBar.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include "ControlResizer.h"
#include "FrameNumberEdit.h"
#include "QtControlGeometry.h"
#include "ResizeRule.h"
#include "SwatchWindow.h"

namespace {

// kCheck and kButton both become tool buttons, and only the first is made checkable there. kHidden
// is the invisible label whose size serves as the bar's reference.
enum class Kind { kCheck, kButton, kLabel, kEdit, kCombo, kGroup, kHidden };

// The template, in dialog units (334 by 46).
struct TemplateItem {
    int id;
    Kind kind;
    // Caption and tool tip of a button, title of a group, or the entries of a combo box separated
    // by line breaks.
    const char* text;
    const char* bitmap;
    int x, y, w, h;
    bool right;  // keeps its distance from the bar's right edge
};

using Bar = DrawingWindowDialogBar;
// The entries of a combo box must keep their order, since their index is the value handed to the
// window: "Final 8" is quality 3, and "Selected" is 1 for both borders and tags.
constexpr TemplateItem kTemplate[] = {
    {Bar::kReference, Kind::kHidden, "", nullptr, 0, 0, 334, 46, false},
    {Bar::kShowCamera, Kind::kCheck, "Show Camera", "IDB_SHOWCAM", 4, 3, 14, 13, false},
    {Bar::kActionSafe, Kind::kCheck, "Action-safe (4:3)", "IDB_ACTIONSAFE", 19, 3, 14, 13, false},
    {Bar::kTitleSafe, Kind::kCheck, "Title-safe (4:3)", "IDB_TITLESAFE", 34, 3, 14, 13, false},
    {Bar::kCrosshair, Kind::kCheck, "Camera-Crosshair", "IDB_CROSSHAIR", 49, 3, 14, 13, false},
    {Bar::kViewSelected, Kind::kCheck, "View Selected", "IDB_VIEW_SELECTED", 67, 3, 14, 13, false},
    {Bar::kViewUnselected, Kind::kCheck, "View Unselected", "IDB_VIEW_UNSELECTED", 82, 3, 14, 13, false},
    {Bar::kSingle, Kind::kButton, "S", "IDB_DWSINGLE", 100, 3, 14, 13, false},
    {Bar::kLightBox, Kind::kButton, "L", "IDB_DWLIGHTBOX", 115, 3, 14, 13, false},
    {Bar::kTiled, Kind::kButton, "T", "IDB_DWTILED", 130, 3, 14, 13, false},
    {Bar::kFieldChart, Kind::kButton, "FC", "IDB_DWFIELDCHART", 148, 3, 14, 13, false},
    {Bar::kFitCurrent, Kind::kButton, "C", "IDB_DWFRAMECURRENT", 163, 3, 14, 13, false},
    {Bar::kFitWorld, Kind::kButton, "W", "IDB_DWWORLDVIEW", 178, 3, 14, 13, false},
    {Bar::kSetView, Kind::kButton, "SV", "IDB_SETVIEWPANEL", 196, 3, 14, 13, false},
    {Bar::kQualityGroup, Kind::kGroup, "Quality", nullptr, 2, 18, 62, 27, false},
    {Bar::kQuality, Kind::kCombo, "No filters\nFast Preview\nPreview\nFinal 8\nFinal 16", nullptr, 6, 28, 54, 12, false},
    {Bar::kDisplayGroup, Kind::kGroup, "Display", nullptr, 66, 18, 50, 27, false},
    {Bar::kDisplay, Kind::kCombo, "RGBA\nAlpha\nLine Test\nValue", nullptr, 70, 28, 42, 12, false},
    {Bar::kBordersGroup, Kind::kGroup, "Borders", nullptr, 118, 18, 44, 27, false},
    {Bar::kBorders, Kind::kCombo, "All\nSelected\nNone", nullptr, 122, 28, 36, 12, false},
    {Bar::kTagsGroup, Kind::kGroup, "Tags", nullptr, 164, 18, 44, 27, false},
    {Bar::kTags, Kind::kCombo, "All\nSelected\nNone", nullptr, 168, 28, 36, 12, false},
    {Bar::kViewNodeGroup, Kind::kGroup, "View Node", nullptr, 236, 0, 96, 22, true},
    {Bar::kPegBar, Kind::kButton, "R", "IDB_DWPEGBAR", 240, 8, 14, 12, true},
    {Bar::kCamera, Kind::kButton, "C", "IDB_DWCAMERABITMAP", 255, 8, 14, 12, true},
    {Bar::kNextNode, Kind::kButton, "N", "IDB_NODEVIEW", 270, 8, 14, 12, true},
    {Bar::kViewNodeLabel, Kind::kLabel, "", nullptr, 286, 9, 44, 10, true},
    {Bar::kFrameGroup, Kind::kGroup, "Frame", nullptr, 236, 23, 96, 22, true},
    {Bar::kFrameNumber, Kind::kEdit, "", nullptr, 240, 31, 40, 12, true},
    {Bar::kPreviousFrame, Kind::kButton, "<", "IDB_PREVFRAME", 284, 31, 14, 12, true},
    {Bar::kNextFrame, Kind::kButton, ">", "IDB_NEXTFRAME", 299, 31, 14, 12, true},
};

// Dialog units in pixels: the bar fits half of an 800-pixel frame.
int du_x(int v) { return v * 23 / 20; }
// Integer division rounds down: the template's width of 334 becomes 7682 / 20 = 384 pixels and its
// height of 46 becomes 598 / 8 = 74.
int du_y(int v) { return v * 13 / 8; }

QString control_name(int id) { return QStringLiteral("ctl_%1").arg(id); }

}  // namespace

// The pictures are drawn in code, so no image resource is loaded. A name that matches no branch
// gives a fully transparent picture.
QPixmap drawing_window_bitmap(const char* name) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QString n = QString::fromLatin1(name);
    const QPen ink(QColor(30, 30, 30), 1.2);
    p.setPen(ink);
    // An inset of 1 gives a 13 by 9 rectangle at (1.5, 3.5), and 3 gives 9 by 5 at (3.5, 5.5). 5
    // is the largest whole inset that leaves a height: 11 - 10 = 1.
    auto frame = [&p](int inset) { p.drawRect(QRectF(inset + 0.5, inset + 2.5, 15 - 2 * inset, 11 - 2 * inset)); };
    if (n == "IDB_SHOWCAM" || n == "IDB_DWCAMERABITMAP") {
        frame(1);
    } else if (n == "IDB_ACTIONSAFE") {
        frame(1), frame(3);
    } else if (n == "IDB_TITLESAFE") {
        frame(1), frame(5);
    } else if (n == "IDB_CROSSHAIR") {
        p.drawLine(QPointF(8, 3), QPointF(8, 13)), p.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else if (n == "IDB_VIEW_SELECTED" || n == "IDB_VIEW_UNSELECTED") {
        p.setBrush(n == "IDB_VIEW_SELECTED" ? QColor(30, 30, 30) : Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    } else if (n == "IDB_DWSINGLE") {
        frame(2);
    } else if (n == "IDB_DWLIGHTBOX") {
        p.drawRect(QRectF(1.5, 2.5, 9, 7)), p.drawRect(QRectF(5.5, 6.5, 9, 7));
    } else if (n == "IDB_DWTILED") {
        // Four 6 by 5 cells, with left edges at 1.5 and 8.5 and top edges at 2.5 and 8.5, which
        // leaves a gap of one between them.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) p.drawRect(QRectF(1.5 + 7 * i, 2.5 + 6 * j, 6, 5));
    } else if (n == "IDB_DWFIELDCHART") {
        // i takes 3, 8 and 13, giving three upright and three level lines.
        for (int i = 3; i <= 13; i += 5) p.drawLine(QPointF(i, 2), QPointF(i, 14)), p.drawLine(QPointF(2, i), QPointF(14, i));
    } else if (n == "IDB_DWFRAMECURRENT" || n == "IDB_DWWORLDVIEW") {
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (n == "IDB_DWWORLDVIEW") p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        else p.drawRect(QRectF(5.5, 5.5, 5, 5));
    } else if (n == "IDB_SETVIEWPANEL") {
        p.drawRect(QRectF(1.5, 1.5, 13, 13)), p.drawLine(QPointF(4, 6), QPointF(12, 6)), p.drawLine(QPointF(4, 10), QPointF(12, 10));
    } else if (n == "IDB_DWPEGBAR") {
        p.drawLine(QPointF(2, 8), QPointF(14, 8)), p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
    } else if (n == "IDB_NODEVIEW") {
        p.drawRoundedRect(QRectF(2.5, 4.5, 11, 7), 2, 2);
    } else if (n == "IDB_PREVFRAME" || n == "IDB_NEXTFRAME") {
        p.setBrush(QColor(30, 30, 30));
        const bool next = n == "IDB_NEXTFRAME";
        // The base is at x 5 with the tip at 12 for the next frame, and mirrored to 11 and 4 for
        // the previous one.
        const QPointF tri[3] = {QPointF(next ? 5 : 11, 3), QPointF(next ? 5 : 11, 13), QPointF(next ? 12 : 4, 8)};
        p.drawPolygon(tri, 3);
    }
    return pixmap;
}

// The resizer works on the geometry object, which is declared before it and so is made first and
// destroyed last. build must run before update_data, which looks up the controls without testing
// for null.
DrawingWindowDialogBar::DrawingWindowDialogBar(SwatchWindow* window, QWidget* parent)
    : QWidget(parent), window_(window), geometry_(std::make_unique<QtControlGeometry>(this)),
      resizer_(std::make_unique<ControlResizer>(geometry_.get())) {
    setObjectName(QStringLiteral("IDD_DWDIALOGBAR"));
    setWindowTitle(QString::fromLatin1(kTitle));
    build();
    update_data(false);
    enable_camera_overlays();
}

DrawingWindowDialogBar::~DrawingWindowDialogBar() = default;

void DrawingWindowDialogBar::build() {
    resize(du_x(334), du_y(46));
    for (const TemplateItem& item : kTemplate) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(item.text);
        switch (item.kind) {
        case Kind::kCheck:
        case Kind::kButton: {
            auto* b = new QToolButton(this);
            b->setCheckable(item.kind == Kind::kCheck);
            b->setIconSize(QSize(12, 12));
            b->setText(text);
            b->setToolTip(text);
            if (item.bitmap) {
                b->setIcon(QIcon(drawing_window_bitmap(item.bitmap)));
                b->setObjectName(QString::fromLatin1(item.bitmap));
            }
            const int id = item.id;
            // Qt sends clicked for a user's click or a click() call but not for setChecked, so
            // writing values into the buttons does not come back here. A checkable button has
            // already changed its state when the handler runs.
            QObject::connect(b, &QToolButton::clicked, this, [this, id] { control_clicked(id); });
            w = b;
            break;
        }
        case Kind::kLabel: {
            auto* l = new QLabel(this);
            l->setAlignment(Qt::AlignCenter);
            w = l;
            break;
        }
        case Kind::kEdit: {
            frame_edit_ = new FrameNumberEdit(this);
            frame_edit_->on_focus_lost = [this] { frame_entry_done(); };
            w = frame_edit_;
            break;
        }
        case Kind::kCombo: {
            auto* c = new QComboBox(this);
            c->addItems(text.split(QLatin1Char('\n')));
            const int id = item.id;
            // activated is sent only for a choice by the user, also when the same entry is chosen
            // again; setCurrentIndex does not send it.
            QObject::connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, id](int) { choice_changed(id); });
            w = c;
            break;
        }
        case Kind::kGroup: w = new QGroupBox(text, this); break;
        case Kind::kHidden: w = new QLabel(this); break;
        }
        w->setObjectName(control_name(item.id));
        w->setGeometry(du_x(item.x), du_y(item.y), du_x(item.w), du_y(item.h));
        // Group boxes are siblings of the controls they surround, not their parents, so they are
        // put at the bottom of the stack to keep from covering them.
        if (item.kind == Kind::kGroup || item.kind == Kind::kHidden) w->lower();
        if (item.kind == Kind::kHidden) w->hide();
        geometry_->add(item.id, w);
        // The camera switches have no rule and stay where they are put.
        const bool camera = item.id >= kActionSafe && item.id <= kShowCamera;
        // The camera test relies on the four switches having the consecutive ids 3112 to 3115;
        // another control given an id in that range would lose its rule too. The other visible
        // controls keep to the top, and those marked right follow the right edge.
        if (item.kind != Kind::kHidden && !camera)
            resizer_->add_rule(new EdgeResizeRule(ResizeRule::kOwner, item.id,
                                                  item.right ? EdgeResizeRule::kTrailingEdge : EdgeResizeRule::kLeadingEdge,
                                                  EdgeResizeRule::kLeadingEdge));
    }
    // Measured once all controls are placed and registered, and before the reference size is read
    // for the minimum.
    resizer_->measure(kReference);
    // The frame cannot become smaller than the bar's reference size.
    setMinimumSize(resizer_->reference_width(), resizer_->reference_height());
}

QWidget* DrawingWindowDialogBar::control(int id) const { return geometry_->control(id); }

QSize DrawingWindowDialogBar::minimumSizeHint() const {
    return QSize(resizer_->reference_width(), resizer_->reference_height());
}

void DrawingWindowDialogBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    resizer_->apply();
}

// Both directions move all the values at once. Whoever changes one value and writes it out also
// rewrites the other controls from values_, including a frame number that was typed but not yet
// committed.
void DrawingWindowDialogBar::update_data(bool save) {
    exchanging_ = true;
    // The casts here and in choice are unchecked: check may be given only ids of tool buttons, and
    // choice only ids of combo boxes.
    auto check = [this, save](int id, bool& value) {
        auto* b = static_cast<QToolButton*>(control(id));
        if (save)
            value = b->isChecked();
        else
            b->setChecked(value);
    };
    auto choice = [this, save](int id, int& value) {
        auto* c = static_cast<QComboBox*>(control(id));
        if (save)
            value = c->currentIndex();
        else
            c->setCurrentIndex(value);
    };
    check(kShowCamera, values_.show_camera);
    check(kActionSafe, values_.action_safe);
    check(kTitleSafe, values_.title_safe);
    check(kCrosshair, values_.crosshair);
    check(kViewSelected, values_.view_selected);
    check(kViewUnselected, values_.view_unselected);
    choice(kQuality, values_.quality_choice);
    choice(kDisplay, values_.display_choice);
    choice(kBorders, values_.border_choice);
    choice(kTags, values_.tag_choice);
    auto* label = static_cast<QLabel*>(control(kViewNodeLabel));
    if (save) {
        bool ok = false;
        // Spaces around the number are ignored, so " 12 " reads as 12; an empty or non-numeric
        // entry reads as 0.
        const int n = frame_edit_->text().trimmed().toInt(&ok);
        values_.frame_number = ok ? n : 0;
        values_.view_node_label = label->text().toUtf8().constData();
    } else {
        frame_edit_->setText(QString::number(values_.frame_number));
        label->setText(QString::fromUtf8(values_.view_node_label.c_str()));
    }
    exchanging_ = false;
}

// Works from values_, not from the button, so the value must be current first. The overlay
// switches are only greyed and keep their ticks for when the camera is shown again.
void DrawingWindowDialogBar::enable_camera_overlays() {
    for (int id : {kActionSafe, kTitleSafe, kCrosshair}) control(id)->setEnabled(values_.show_camera);
}

// A mode outside 0 to 2, such as -1, leaves all three buttons up, as no button has the id 0.
// setCheckable must come first, because Qt ignores setChecked on a button that is not checkable.
void DrawingWindowDialogBar::show_display_mode(int mode) {
    const int pushed = mode == 0 ? kSingle : mode == 1 ? kLightBox : mode == 2 ? kTiled : 0;
    for (int id : {kSingle, kLightBox, kTiled}) {
        auto* b = static_cast<QToolButton*>(control(id));
        b->setCheckable(true);
        b->setChecked(id == pushed);
    }
}

// Turns the control id into the number set_camera_switch expects and sends the state that
// control_clicked has just read. An id other than the first three counts as title safe.
void DrawingWindowDialogBar::camera_switch(int id) {
    const int which = id == kShowCamera ? 0 : id == kCrosshair ? 1 : id == kActionSafe ? 2 : 3;
    const bool on = which == 0 ? values_.show_camera
                    : which == 1 ? values_.crosshair
                    : which == 2 ? values_.action_safe
                                 : values_.title_safe;
    window_->set_camera_switch(which, on);
    if (id == kShowCamera) enable_camera_overlays();
}

void DrawingWindowDialogBar::control_clicked(int id) {
    if (exchanging_) return;
    update_data(true);
    // Without a view (no scene) the bar does nothing.
    if (!window_->has_view()) {
        // The click itself may have pushed a mode button, so it is let up again.
        if (id == kSingle || id == kLightBox || id == kTiled) show_display_mode(-1);
        return;
    }
    switch (id) {
    case kShowCamera: case kActionSafe: case kTitleSafe: case kCrosshair: camera_switch(id); return;
    case kViewSelected:
    case kViewUnselected: {
        const bool selected = id == kViewSelected;
        // With "View Selected" ticked, a click on "View Unselected" reads both as true; the first
        // is cleared in value and control, and only set_show_unselected(true) is sent. Taking a
        // tick away leaves the other value alone, so both can be off.
        if (selected ? values_.view_selected : values_.view_unselected) {
            // The other tick goes first, so the view is told of one choice.
            (selected ? values_.view_unselected : values_.view_selected) = false;
            update_data(false);
        }
        if (selected)
            window_->set_show_selected(values_.view_selected);
        else
            window_->set_show_unselected(values_.view_unselected);
        return;
    }
    case kSingle: window_->set_display_mode(0); break;
    case kLightBox: window_->set_display_mode(1); break;
    case kTiled: window_->set_display_mode(2); break;
    case kFieldChart: window_->toggle_field_chart(); return;
    case kFitCurrent: window_->fit_world(false); return;
    case kFitWorld: window_->fit_world(true); return;
    case kSetView: window_->run_set_view_panel(); return;
    case kPegBar: window_->set_view_node(0); return;
    case kCamera: window_->set_view_node(1); return;
    case kNextNode: window_->view_next_node(); return;
    case kPreviousFrame: window_->previous_frame(); return;
    case kNextFrame: window_->next_frame(); return;
    default: return;
    }
    // Only the three mode buttons get here. Clicking the one already pushed would let it up, so
    // the bar is set again from the mode the view reports.
    window_->sync_dialog_bar();
}

// Without a view the choice stays in the values and the control, but the window is not told.
void DrawingWindowDialogBar::choice_changed(int id) {
    if (exchanging_) return;
    update_data(true);
    if (!window_->has_view()) return;
    switch (id) {
    case kQuality: window_->set_quality(values_.quality_choice); return;
    case kDisplay: window_->set_display(values_.display_choice); return;
    // A new border choice brings back the tag choice stored for it, and the Tags box is rewritten
    // to match.
    case kBorders: {
        window_->set_show_boxes(values_.border_choice);
        values_.tag_choice = window_->remembered_tag_choice(values_.border_choice);
        window_->set_show_tags(values_.tag_choice);
        update_data(false);
        return;
    }
    case kTags: {
        // A lower number shows more: 0 is All, 1 Selected, 2 None. Borders at None (2) with tags
        // set to Selected (1) therefore move the borders to Selected as well, while tags at None
        // under borders at All change nothing else.
        window_->set_show_tags(values_.tag_choice);
        // Tags shown more widely than the boxes take the boxes with them.
        if (values_.tag_choice < values_.border_choice) {
            values_.border_choice = values_.tag_choice;
            window_->set_show_boxes(values_.border_choice);
            update_data(false);
        }
        // The slot is taken after the borders may have moved, so the tag choice is stored under
        // the border choice now in force; in the example above, 1 is stored in slot 1.
        const int slot = values_.border_choice == 1 || values_.border_choice == 2 ? values_.border_choice : 0;
        window_->remember_tag_choice(slot, values_.tag_choice);
        return;
    }
    default: return;
    }
}

// Reads just the frame field and leaves values_ as they are; the number shown is set when the
// window next writes the field. An entry that is no number is passed on as 0, and frame_entered
// decides whether a frame is accepted.
void DrawingWindowDialogBar::frame_entry_done() {
    if (exchanging_) return;
    bool ok = false;
    const int n = frame_edit_->text().trimmed().toInt(&ok);
    if (!window_->has_view()) return;
    window_->frame_entered(ok ? n : 0);
}
