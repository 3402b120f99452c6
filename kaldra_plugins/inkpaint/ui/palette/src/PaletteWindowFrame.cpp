/*
 * Builds the palette window's controls at positions scaled from dialog units, and passes Qt events
 * on to the owning PaletteWindow. The form registers its controls by id with a geometry object,
 * and once record_layout() has measured them a resizer lays them out again on each resize. The
 * name field is committed when it loses focus. The frame turns closing into hiding, offers Delete
 * and Backspace to the owner first, and activates the owner when it becomes active itself.
 */
#include "PaletteWindowFrame.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ControlResizer.h"
#include "PaletteControllers.h"
#include "PaletteSwatchCanvas.h"
#include "PaletteWindow.h"
#include "QtControlGeometry.h"
#include "ResizeRule.h"

namespace {

// Dialog units of the form to pixels.
int du_x(int v) { return v * 23 / 20; }
// Integer division truncates: du_y(7) is 91 / 8 = 11, and du_x(7) is 161 / 20 = 8.
int du_y(int v) { return v * 13 / 8; }

QString id_name(int id) { return QString::number(id); }

}  // namespace

MFCKaldraPaletteWindowFormView::MFCKaldraPaletteWindowFormView(PaletteWindow* owner, QWidget* parent)
    : QWidget(parent),
      owner_(owner),
      geometry_(std::make_unique<QtControlGeometry>(this)),
      resizer_(std::make_unique<ControlResizer>(geometry_.get())) {
    setObjectName(QStringLiteral("344"));
    resize(du_x(300), du_y(150));
    canvas_ = new PaletteSwatchCanvas(this);
    canvas_->setObjectName(id_name(kCanvas));
    canvas_->setGeometry(du_x(7), du_y(7), du_x(170), du_y(136));
    auto* group = new QGroupBox(QStringLiteral("Selected Attribute"), this);
    group->setObjectName(id_name(kGroup));
    group->setGeometry(du_x(184), du_y(7), du_x(109), du_y(108));
    auto* label = new QLabel(QStringLiteral("Palette Name"), this);
    label->setObjectName(id_name(kNameLabel));
    label->setGeometry(du_x(184), du_y(118), du_x(109), du_y(9));
    name_ = new QLineEdit(this);
    name_->setObjectName(id_name(kName));
    name_->setGeometry(du_x(184), du_y(129), du_x(109), du_y(13));
    auto* holder = new QLabel(QStringLiteral("Attribute holder"), this);
    holder->setObjectName(id_name(kAttributeHolder));
    holder->setGeometry(du_x(190), du_y(20), du_x(97), du_y(90));
    // The holder is never shown by this code; it supplies the rectangle that the editor takes over
    // below.
    holder->setEnabled(false);
    holder->hide();
    // The attribute editor in the holder's place.
    editor_ = new QLabel(this);
    editor_->setObjectName(QStringLiteral("AttributeEditor"));
    editor_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    editor_->setWordWrap(true);
    editor_->setGeometry(holder->geometry());
    // The editor is a sibling of the group box, not its child, and lies inside its rectangle, so
    // the box goes to the bottom of the stacking order to keep from covering it.
    group->lower();
    // The editor is registered under the holder's id plus 1000, since the holder keeps its own id.
    // The resize rule for the editor has to use the same sum.
    for (auto [id, w] : {std::pair<int, QWidget*>{kCanvas, canvas_}, {kGroup, group}, {kNameLabel, label}, {kName, name_},
                         {kAttributeHolder, holder}, {kAttributeHolder + 1000, editor_}})
        geometry_->add(id, w);
    using R = EdgeResizeRule;
    // Dialog layout rules (DialogLayoutRule) against the form itself.
    resizer_->add_rule(new R(ResizeRule::kOwner, kCanvas, R::kFill, R::kFill));
    resizer_->add_rule(new R(ResizeRule::kOwner, kGroup, R::kTrailingEdge, R::kFill));
    resizer_->add_rule(new R(ResizeRule::kOwner, kAttributeHolder + 1000, R::kTrailingEdge, R::kFill));
    resizer_->add_rule(new R(ResizeRule::kOwner, kNameLabel, R::kTrailingEdge, R::kTrailingEdge));
    resizer_->add_rule(new R(ResizeRule::kOwner, kName, R::kTrailingEdge, R::kTrailingEdge));
    // Focus events go to the line edit itself, so the form needs a filter to see them.
    name_->installEventFilter(this);
}

MFCKaldraPaletteWindowFormView::~MFCKaldraPaletteWindowFormView() = default;

void MFCKaldraPaletteWindowFormView::record_layout() {
    resizer_->measure(ResizeRule::kOwner);
    // The form cannot be made smaller than half its measured size in either direction.
    setMinimumSize(resizer_->reference_width() / 2, resizer_->reference_height() / 2);
}

void MFCKaldraPaletteWindowFormView::set_name_text(const QString& text) {
    // setText() moves the cursor and clears the undo history even for equal text, so an unchanged
    // name is left alone.
    if (name_->text() != text) name_->setText(text);
}

void MFCKaldraPaletteWindowFormView::name_edited() {
    if (owner_ == nullptr || owner_->is_closing()) return;
    owner_->controller().set_name(QORString(name_->text().toUtf8().constData()));
}

void MFCKaldraPaletteWindowFormView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Resizes before the first measurement, such as those during construction, have no reference
    // to work from and leave the controls where they were put.
    if (resizer_->measured()) resizer_->apply();
}

bool MFCKaldraPaletteWindowFormView::eventFilter(QObject* watched, QEvent* e) {
    // The event is only observed: the base filter lets it through, so the line edit still handles
    // its own focus loss.
    if (watched == name_ && e->type() == QEvent::FocusOut) name_edited();
    return QWidget::eventFilter(watched, e);
}

PaletteWindowFrame::PaletteWindowFrame(PaletteWindow* owner) : owner_(owner) {
    // PaletteWindow deletes the frame in its destructor, so closing must not do it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("PaletteWindowFrame"));
    form_ = new MFCKaldraPaletteWindowFormView(owner, this);
    setWidget(form_);
}

void PaletteWindowFrame::fit_to_form() {
    const QSize inner = form_->size();
    // Adds what the frame itself takes around its contents, so that the form keeps its built size.
    resize(inner.width() + (width() - contentsRect().width()), inner.height() + (height() - contentsRect().height()) + 24);
}

void PaletteWindowFrame::closeEvent(QCloseEvent* e) {
    // The window stays recorded in its palette entry; the next raise shows it again.
    e->ignore();
    // Going through the owner also deactivates its controller, which hiding the frame alone would
    // not do.
    if (owner_ != nullptr) owner_->hide();
    else hide();
}

void PaletteWindowFrame::keyPressEvent(QKeyEvent* e) {
    // The toolkit's codes 60 and 61 are Delete and Backspace.
    const int code = e->key() == Qt::Key_Delete ? 60 : e->key() == Qt::Key_Backspace ? 61 : -1;
    // Packs Shift, Ctrl, Alt and Meta into bits 1, 2, 4 and 8. Ctrl+Shift+Delete gives code 60
    // with flags 3, which key_down() declines, so it reaches the base class.
    const int flags = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) | (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
                      (e->modifiers() & Qt::AltModifier ? 4 : 0) | (e->modifiers() & Qt::MetaModifier ? 8 : 0);
    if (owner_ != nullptr && code >= 0 && owner_->key_down(code, flags)) return;
    QMdiSubWindow::keyPressEvent(e);
}

void PaletteWindowFrame::changeEvent(QEvent* e) {
    QMdiSubWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || owner_ == nullptr) return;
    // A state change of a frame that is already active, such as maximising, also gets here, so
    // activate() can run several times in a row.
    if (isActiveWindow() || (windowState() & Qt::WindowActive)) owner_->activate();
}
