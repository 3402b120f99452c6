#include "NodePanel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScrollBar>

#include "CanvasHostWidget.h"
#include "CanvasScroller.h"
#include "DialogTemplate.h"
#include "FlexRules.h"
#include "LayoutMemberWindow.h"
#include "WindowLayoutManager.h"
#include "NodePanelSeam.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "WidgetClasses.h"

namespace {

NodePanelContents*& contents() {
    static NodePanelContents* c = nullptr;
    return c;
}

// Template 306: 54 by 30 dialog units.
const DialogTemplate& form_template() {
    static const DialogTemplate t{306, NodePanel::kTitle, 54, 30,
                                  {{MFCRepositoryWindowForm::kTabs, DialogItemKind::kClassControl, "SysTabControl32", 0, 0, 54, 14, 0},
                                   {MFCRepositoryWindowForm::kCanvas, DialogItemKind::kClassControl, "GraphicCanvasHWND", 0, 14, 54, 16, 0}}};
    return t;
}

bool register_tab_class() {
    static const bool registered = register_widget_class(
        QStringLiteral("SysTabControl32"), [](QWidget* parent) -> QWidget* { return new NodePanelTabCtrl(parent); });
    return registered;
}

// A category name as the tab shows it, and a tab's text read back.
QString tab_text(const QORString& name) { return QString::fromUtf8(name.c_str()).replace("&", "&&"); }
QString read_back(const QString& text) { return text.left(255).replace("&&", "&"); }

QMdiArea* main_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    return app != nullptr && app->main_frame() != nullptr ? app->main_frame()->mdi_area() : nullptr;
}

// The panel as the application shell reaches it.
class PanelSeam : public NodePanelSeam {
public:
    bool library_needs_build() const override { return false; }
    void build_library() override {}
    QORWindow* window() override { return node_panel().layout_window(); }
    void to_front() override {
        NodePanelFrame* f = node_panel().frame();
        if (f == nullptr) return;
        // The form fits the frame to its small template when first shown;
        // the placement the frame was given (stored or default) is kept.
        const bool first = f->form() != nullptr && f->form()->first_update_pending();
        const QRect placed = f->geometry();
        f->showNormal();
        if (first) f->setGeometry(placed);
        f->raise();
        if (QMdiArea* area = f->mdiArea()) area->setActiveSubWindow(f);
    }
};

[[maybe_unused]] const bool installed = [] {
    static PanelSeam seam;
    install_node_panel(&seam);
    return true;
}();

}  // namespace

void NodePanelCanvas::resized(const QORRectangle&) { panel_->layout(); }

void NodePanelTabCtrl::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    if (panel_ != nullptr && text.size() == 1) {
        int c = text.at(0).unicode();
        if (c > 'Z') c -= 32;
        if (panel_->key_jump(c)) {
            e->accept();
            return;
        }
    }
    QTabBar::keyPressEvent(e);
}

MFCRepositoryWindowForm::MFCRepositoryWindowForm(NodePanel* panel, QWidget* parent)
    : FlexFormView(dialog_units_to_pixels(0, 0, form_template().w, form_template().h).size(), parent), panel_(panel) {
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
        tabs_->set_panel(panel_);
        tabs_->setExpanding(false);
        QObject::connect(tabs_, &QTabBar::currentChanged, this, [this] { panel_->refresh(); });
    }
}

bool NodePanelFrame::create_client() {
    if (form_ != nullptr) return true;
    form_ = new MFCRepositoryWindowForm(panel_);
    setWidget(form_);
    if (CanvasHostWidget* host = CanvasHostWidget::of(form_->canvas_control())) host->set_graphic_canvas(&panel_->canvas());
    return true;
}

void NodePanelFrame::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (form_ != nullptr) panel_->layout();
}

void NodePanelFrame::closeEvent(QCloseEvent* e) {
    e->ignore();
    hide();
}

NodePanel::NodePanel(QMdiArea* area) : canvas_(this), area_(area) {
    frame_ = new NodePanelFrame(this);
    frame_->setAttribute(Qt::WA_DeleteOnClose, false);
    frame_->setWindowTitle(QString::fromUtf8(kTitle));
    frame_->create_client();
    if (area != nullptr) area->addSubWindow(frame_);
    frame_->resize(360, 240);
    canvas_.attach(nullptr);
    canvas_.set_scroller(new CanvasScroller(&canvas_, nullptr, nullptr));
    layout_window_ = std::make_unique<LayoutMemberWindow>(frame_, QORString("NodePanel"));
    // The frame goes with the main frame's area: the layouts must not reach it then.
    QObject::connect(frame_, &QObject::destroyed, [this] { layout_window_.reset(); });
    if (contents() != nullptr) contents()->fill(*this);
    restore_layout(*layout_window_);
}

NodePanel::~NodePanel() {
    layout_window_.reset();
    if (frame_ != nullptr && frame_->form() != nullptr)
        if (CanvasHostWidget* host = CanvasHostWidget::of(frame_->form()->canvas_control())) host->set_graphic_canvas(nullptr);
    canvas_.set_scroller(nullptr);
    delete frame_.data();
}

NodePanelTabCtrl* NodePanel::tabs() const {
    return frame_ != nullptr && frame_->form() != nullptr ? frame_->form()->tabs() : nullptr;
}

void NodePanel::add_category(const QORString& name) {
    NodePanelTabCtrl* t = tabs();
    if (t == nullptr || name.is_empty() || category_index(name) >= 0) return;
    t->insertTab(t->count(), tab_text(name));
}

int NodePanel::category_index(const QORString& name) const {
    NodePanelTabCtrl* t = tabs();
    if (t == nullptr) return -1;
    const QString wanted = QString::fromUtf8(name.c_str());
    for (int i = 0; i < t->count(); ++i)
        if (read_back(t->tabText(i)) == wanted) return i;
    return -1;
}

int NodePanel::current_category() const {
    NodePanelTabCtrl* t = tabs();
    return t != nullptr ? t->currentIndex() : -1;
}

void NodePanel::refresh() {
    if (contents() != nullptr) contents()->refresh(*this, current_category());
}

void NodePanel::layout() {
    if (contents() != nullptr) contents()->layout(*this);
}

bool NodePanel::key_jump(int character) { return contents() != nullptr && contents()->key_jump(*this, character); }

void NodePanel::install_contents(NodePanelContents* c) { contents() = c; }

NodePanel& node_panel() {
    // Kept to the end of the process, when its frame has gone with the main frame.
    static NodePanel* panel = nullptr;
    QMdiArea* area = main_area();
    if (panel != nullptr && (panel->frame() == nullptr || panel->area() != area)) {
        delete panel;
        panel = nullptr;
    }
    if (panel == nullptr) panel = new NodePanel(area);
    return *panel;
}
