/*
 * Puts the repository window's tabs and node canvas in an MDI child frame. The frame makes its
 * form from a dialog template and hangs the window's canvas on the form's canvas control; tab
 * changes, key presses and size changes are passed to the window, which acts on them. The canvas
 * stays the window's own, so the frame detaches it from the control before going away.
 */
#include "NodePanel.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "CanvasHostWidget.h"
#include "DialogTemplate.h"
#include "FlexRules.h"
#include "RepositoryWindow.h"
#include "WidgetClasses.h"

namespace {

// Template 306: 54 by 30 dialog units.
const DialogTemplate& form_template() {
    // The tabs take the top 14 units and the canvas the 16 below: 14 + 16 = 30, the template's
    // height.
    static const DialogTemplate t{306, NodePanelFrame::kTitle, 54, 30,
                                  {{MFCRepositoryWindowForm::kTabs, DialogItemKind::kClassControl, "SysTabControl32", 0, 0, 54, 14, 0},
                                   {MFCRepositoryWindowForm::kCanvas, DialogItemKind::kClassControl, "GraphicCanvasHWND", 0, 14, 54, 16, 0}}};
    return t;
}

bool register_tab_class() {
    static const bool registered = register_widget_class(
        QStringLiteral("SysTabControl32"), [](QWidget* parent) -> QWidget* { return new NodePanelTabCtrl(parent); });
    return registered;
}

}  // namespace

void NodePanelCanvas::resized(const QORRectangle& r) {
    NodeGraphCanvas::resized(r);
    window_->layout();
}

void NodePanelTabCtrl::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    if (window_ != nullptr && text.size() == 1) {
        int c = text.at(0).unicode();
        // Lower-case letters are raised so one jump serves both cases: 'a', 97, becomes 65, 'A';
        // digits pass unchanged.
        if (c >= 'a' && c <= 'z') c -= 32;
        if (window_->key_jump(c)) {
            e->accept();
            return;
        }
    }
    QTabBar::keyPressEvent(e);
}

MFCRepositoryWindowForm::MFCRepositoryWindowForm(RepositoryWindow* window, QWidget* parent)
    : FlexFormView(dialog_units_to_pixels(0, 0, form_template().w, form_template().h).size(), parent), window_(window) {
    // Both classes are registered before realise_item makes controls from their names.
    register_tab_class();
    register_canvas_window_class();
    for (const DialogItem& item : form_template().items) {
        QWidget* w = realise_item(item, this);
        w->setObjectName(QString::number(item.id));
        set_control(item.id, w);
    }
    add_rule(kTabs, FlexHorizontalRule(0, 1), FlexVerticalRule(0, 0));
    add_rule(kCanvas, FlexHorizontalRule(0, 1), FlexVerticalRule(0, 1));
    tabs_ = dynamic_cast<NodePanelTabCtrl*>(findChild<QWidget*>(QString::number(kTabs)));
    canvas_control_ = findChild<QWidget*>(QString::number(kCanvas));
    if (tabs_ != nullptr) {
        tabs_->set_window(window_);
        tabs_->setExpanding(false);
        QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { window_->tab_chosen(i); });
    }
}

NodePanelFrame::~NodePanelFrame() {
    if (form_ != nullptr)
        if (CanvasHostWidget* host = CanvasHostWidget::of(form_->canvas_control())) host->set_graphic_canvas(nullptr);
}

bool NodePanelFrame::create_client() {
    if (form_ != nullptr) return true;
    form_ = new MFCRepositoryWindowForm(window_);
    setWidget(form_);
    if (CanvasHostWidget* host = CanvasHostWidget::of(form_->canvas_control()))
        host->set_graphic_canvas(&window_->canvas_view());
    return true;
}

void NodePanelFrame::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    // A resize can come before create_client has made the form.
    if (form_ != nullptr) window_->layout();
}

void NodePanelFrame::closeEvent(QCloseEvent* e) {
    // Closing hides the frame instead of destroying it, so the form and its canvas link remain for
    // the next showing.
    e->ignore();
    hide();
}
