/*
 * Gives a QTreeWidget the calls of a flat list view, with top-level items as its rows. The view
 * kind and the column labels are kept as dynamic properties on the widget, so the functions hold
 * no state of their own. Walking the selection copies the flags into a plain list and leaves the
 * search to next_selected_index, which can be tested without a widget.
 */
#include "ListViewControls.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

namespace {
constexpr const char* kStyleProperty = "kaldraListViewStyle";
constexpr const char* kColumnsProperty = "kaldraListViewColumns";
constexpr int kImageRole = Qt::UserRole + 1;
}  // namespace

void set_list_view_style(QTreeWidget* view, int view_kind, bool multi_select) {
    if (!view) return;
    const int kind = view_kind & 3;
    view->setProperty(kStyleProperty, kind);
    view->setRootIsDecorated(false);
    view->setHeaderHidden(kind != 1);
    // Hides just the columns that exist now, so columns are inserted before the style is set.
    for (int c = 1; c < view->columnCount(); ++c) view->setColumnHidden(c, kind != 1);
    view->setSelectionMode(multi_select ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int list_view_style(const QTreeWidget* view) {
    const QVariant v = view ? view->property(kStyleProperty) : QVariant();
    // A view without a recorded style, or no view, counts as a report view.
    return v.isValid() ? v.toInt() : 1;
}

void insert_list_view_column(QTreeWidget* view, int index, const QString& text, int width) {
    if (!view || index < 0) return;
    // The labels are counted here and not in the view, because a new QTreeWidget already has one
    // column before any is inserted.
    QStringList labels = view->property(kColumnsProperty).toStringList();
    const int at = std::min(index, static_cast<int>(labels.size()));
    labels.insert(at, text);
    view->setProperty(kColumnsProperty, labels);
    view->setHeaderLabels(labels);
    view->setColumnWidth(at, width);
    view->headerItem()->setTextAlignment(at, Qt::AlignLeft);
}

int insert_list_view_item(QTreeWidget* view, int index, const QString& text, int image, int sub_item) {
    if (!view) return -1;
    auto* item = new QTreeWidgetItem;
    item->setText(sub_item < 0 ? 0 : sub_item, text);
    if (image != -1) item->setData(0, kImageRole, image);
    const int count = view->topLevelItemCount();
    // With 2 items, index -1 or 9 gives 2, the end, and index 0 puts the item first.
    const int at = index < 0 || index > count ? count : index;
    view->insertTopLevelItem(at, item);
    return at;
}

void select_list_view_item(QTreeWidget* view, int index) {
    if (!view) return;
    // An index out of range finds no item and changes nothing.
    if (QTreeWidgetItem* item = view->topLevelItem(index)) item->setSelected(true);
}

int next_selected_index(const std::vector<bool>& selected, int* cursor) {
    int from = 0;
    if (cursor) {
        if (*cursor < 0) *cursor = 0;
        from = *cursor;
    }
    int found = -1;
    for (int i = from; i < static_cast<int>(selected.size()); ++i)
        if (selected[static_cast<std::size_t>(i)]) {
            found = i;
            break;
        }
    // With items 1 and 3 selected, cursor 2 finds 3 and becomes 4. The next call finds nothing and
    // sets the cursor to 0, so a further call starts over.
    if (cursor) *cursor = found + 1;
    return found;
}

int next_selected_list_view_item(const QTreeWidget* view, int* cursor) {
    if (!view) return -1;
    std::vector<bool> selected(static_cast<std::size_t>(view->topLevelItemCount()));
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        selected[static_cast<std::size_t>(i)] = view->topLevelItem(i)->isSelected();
    return next_selected_index(selected, cursor);
}
