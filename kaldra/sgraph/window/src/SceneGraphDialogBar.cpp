/*
 * Builds the bar under a scene graph and carries its commands to the window.
 * create_scene_graph_bar() makes the controls from the template, names each by its id and connects
 * them to command(). The public fields hold the bar's state: read_data() copies controls into
 * fields and show_data() copies fields into controls. Where the window reports the state it
 * reached, that answer is written back, so the controls follow the window and not the click.
 */
#include "SceneGraphDialogBar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <cstring>

#include "DialogTemplate.h"
#include "FileUtils.h"
#include "FlexRules.h"
#include "SceneGraphWindow.h"

namespace {

using namespace dialog_item_flags;

// "IDD_SCENEGRAPH_DIALOGBAR": 330 by 16 dialog units.
const DialogTemplate& bar_template() {
    static const DialogTemplate t{
        0, SceneGraphDialogBar::kTemplateName, 330, 16,
        {
            {SceneGraphDialogBar::kAutoLayout, DialogItemKind::kButton, "", 4, 1, 16, 14, kToggle},
            {SceneGraphDialogBar::kLayoutNow, DialogItemKind::kButton, "", 22, 1, 16, 14, 0},
            {SceneGraphDialogBar::kLayoutSelected, DialogItemKind::kButton, "", 40, 1, 16, 14, 0},
            {SceneGraphDialogBar::kPrintBorders, DialogItemKind::kButton, "", 62, 1, 16, 14, kToggle},
            {SceneGraphDialogBar::kViewLevel, DialogItemKind::kDropDownList, "", 84, 2, 60, 12, 0},
            {SceneGraphDialogBar::kPlaceholder, DialogItemKind::kStatic, "", 150, 2, 176, 12, 0},
        }};
    return t;
}

struct ButtonLook {
    int id;
    const char* bitmap;
    const char* tooltip;
};
// The tooltip's text after the line break is the status-bar prompt; both are the same.
constexpr ButtonLook kLooks[] = {
    {SceneGraphDialogBar::kAutoLayout, "IDB_DSG_AUTO_LAYOUT", "Auto Layout\nAuto Layout"},
    {SceneGraphDialogBar::kLayoutNow, "IDB_DSG_LAYOUT_NOW", "Layout Now\nLayout Now"},
    {SceneGraphDialogBar::kPrintBorders, "IDB_DSG_PRINT_BORDER_TICK", "Print Borders\nPrint Borders"},
    {SceneGraphDialogBar::kLayoutSelected, "IDB_DSG_LAYOUT_SELECTED", "Layout Selected\nLayout Selected"},
};

const char* const kLevels[] = {"Full Size", "Intermediate", "Global", "Out", "In"};

// Loaded on the first bar made and kept for the run.
const QPixmap* bitmaps() {
    // The pixmaps sit in the same order as kLooks, and the bar's builder relies on that shared
    // index. A file that fails to load leaves a null pixmap, and its button then gets no icon.
    static const QPixmap* loaded = [] {
        static QPixmap maps[std::size(kLooks)];
        for (std::size_t i = 0; i < std::size(kLooks); ++i)
            maps[i].load(QString::fromUtf8(data_directory()) + "/bitmaps/" + kLooks[i].bitmap + ".png", "PNG");
        return maps;
    }();
    return loaded;
}

}  // namespace

// Makes an empty bar fixed to the bottom area. The controls arrive with create_scene_graph_bar(),
// and until then the lookups by id find nothing.
SceneGraphDialogBar::SceneGraphDialogBar(int frame_flag, QWidget* parent)
    : FlexDialogBar(QString(), dialog_units_to_pixels(0, 0, bar_template().w, bar_template().h).size(), parent),
      frame_flag_(frame_flag) {
    setObjectName(QString::number(kBarId));
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // A bar, not a titled dock: an empty title of no height.
    auto* no_title = new QWidget(this);
    no_title->setFixedSize(0, 0);
    setTitleBarWidget(no_title);
    // The bar keeps its template's height; its width follows the frame.
    pane()->setMinimumHeight(pane()->height());
}

// Finds a control by its object name, which the builder sets to the decimal id. Only direct
// children of the pane are searched, so widgets nested deeper cannot be mistaken for one.
QWidget* SceneGraphDialogBar::control(int id) const {
    return pane()->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QAbstractButton* SceneGraphDialogBar::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }

QComboBox* SceneGraphDialogBar::level_box() const { return qobject_cast<QComboBox*>(control(kViewLevel)); }

// A control that does not exist leaves its field as it was.
void SceneGraphDialogBar::read_data() {
    if (QAbstractButton* b = button(kAutoLayout)) auto_layout = b->isChecked() ? 1 : 0;
    if (QAbstractButton* b = button(kPrintBorders)) print_borders = b->isChecked() ? 1 : 0;
    if (QComboBox* c = level_box()) view_level_index = c->currentIndex();
}

void SceneGraphDialogBar::show_data() {
    // Signals are held for the whole update so that showing state does not look like a user's
    // choice. QSignalBlocker accepts null, so missing controls do no harm here.
    const QSignalBlocker blocks[] = {QSignalBlocker(button(kAutoLayout)), QSignalBlocker(button(kPrintBorders)),
                                     QSignalBlocker(level_box())};
    if (QAbstractButton* b = button(kAutoLayout)) b->setChecked(auto_layout != 0);
    if (QAbstractButton* b = button(kPrintBorders)) b->setChecked(print_borders != 0);
    // An index outside the list clears the selection.
    if (QComboBox* c = level_box()) c->setCurrentIndex(view_level_index >= 0 && view_level_index < c->count() ? view_level_index : -1);
}

// Maps a list place to the argument of set_view_level(): places 0, 1 and 2 give levels 1, 2 and 3,
// while "Out" at 3 gives -1 and "In" at 4 gives -2.
int SceneGraphDialogBar::level_for_index(int index) {
    if (index == 4) return -2;
    if (index == 3) return -1;
    return index + 1;
}

// Returns true for each id it knows, even with no window set, and false for the rest.
bool SceneGraphDialogBar::command(int id) {
    switch (id) {
    case kLayoutNow:
        if (window_ != nullptr) window_->layout_all();
        return true;
    case kLayoutSelected:
        if (window_ != nullptr) window_->layout_selected();
        return true;
    case kAutoLayout:
        // The click has already flipped the button, so its state is not read. The window toggles
        // its own setting and show_data() puts the button in line with the result.
        if (window_ != nullptr) auto_layout = window_->toggle_auto_layout() ? 1 : 0;
        show_data();
        return true;
    case kPrintBorders:
        read_data();
        if (window_ != nullptr) window_->show_page_borders(print_borders != 0);
        return true;
    case kViewLevel: {
        read_data();
        if (window_ == nullptr) return true;
        // The window tells the listener, which sets the list to the level reached.
        const int reached = window_->set_view_level(level_for_index(view_level_index));
        // Levels start at 1 and list places at 0. If "Out" is picked and the window reports level
        // 2, the list moves to place 1, "Intermediate", and does not stay on "Out".
        view_level_index = reached - 1;
        show_data();
        return true;
    }
    default: return false;
    }
}

// Returns false and leaves the bar untouched when the template name is null or not the bar's own.
// Each successful call adds a full set of controls, so it should run once per bar.
bool create_scene_graph_bar(SceneGraphDialogBar& bar, QWidget* parent, const char* template_name, int style, int id) {
    (void)style;
    if (template_name == nullptr || std::strcmp(template_name, SceneGraphDialogBar::kTemplateName) != 0) return false;
    if (parent != nullptr && bar.parentWidget() != parent) bar.setParent(parent);
    bar.setObjectName(QString::number(id));
    for (const DialogItem& item : bar_template().items) {
        QWidget* w = realise_item(item, bar.pane());
        w->setObjectName(QString::number(item.id));
        bar.set_control(item.id, w);
        // The controls keep their place; the owner's place takes the width.
        bar.add_rule(item.id, item.id == SceneGraphDialogBar::kPlaceholder ? FlexHorizontalRule::stretch() : FlexHorizontalRule::keep(),
                     FlexVerticalRule::keep());
        w->setFocusPolicy(Qt::TabFocus);
    }
    // Hidden because it just marks the space that the owner may fill with its own controls.
    if (QWidget* placeholder = bar.control(SceneGraphDialogBar::kPlaceholder)) placeholder->hide();
    if (QComboBox* c = bar.level_box())
        for (const char* level : kLevels) c->addItem(QString::fromUtf8(level));
    const QPixmap* maps = bitmaps();
    for (std::size_t i = 0; i < std::size(kLooks); ++i) {
        QAbstractButton* b = bar.button(kLooks[i].id);
        if (b == nullptr) continue;
        if (!maps[i].isNull()) {
            b->setIcon(QIcon(maps[i]));
            b->setIconSize(maps[i].size());
        }
        b->setToolTip(QString::fromUtf8(kLooks[i].tooltip).section('\n', 0, 0));
        b->setStatusTip(QString::fromUtf8(kLooks[i].tooltip).section('\n', 1));
    }
    // clicked is sent for user actions and not for setChecked(), so show_data() cannot set off a
    // command.
    for (int button_id : {SceneGraphDialogBar::kAutoLayout, SceneGraphDialogBar::kLayoutNow,
                          SceneGraphDialogBar::kLayoutSelected, SceneGraphDialogBar::kPrintBorders})
        if (QAbstractButton* b = bar.button(button_id))
            QObject::connect(b, &QAbstractButton::clicked, &bar, [&bar, button_id] { bar.command(button_id); });
    if (QComboBox* c = bar.level_box()) {
        // activated is sent for a user's pick even if the entry is already current, and not when
        // code sets the index.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), &bar,
                         [&bar] { bar.command(SceneGraphDialogBar::kViewLevel); });
    }
    bar.show_data();
    return true;
}
