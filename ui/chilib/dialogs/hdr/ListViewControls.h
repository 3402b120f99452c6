// Thin wrappers over the list views of dialogs and pages (a QTreeWidget):
// view style, columns, items, selection and walking the selected items.
#pragma once
#include <QString>
#include <vector>

class QTreeWidget;

// The view kinds: 0 icon, 1 report, 2 small icon, 3 list (view & 3). The
// report view shows its column headers; the others show the first column
// only. Without multi_select one item at a time can be selected.
void set_list_view_style(QTreeWidget* view, int view_kind, bool multi_select);
int list_view_style(const QTreeWidget* view);
void insert_list_view_column(QTreeWidget* view, int index, const QString& text, int width);
// At index, or appended when index is -1 (or past the end). The text goes in
// column sub_item; image -1 gives no image (the index is kept as item data).
// The item's index.
int insert_list_view_item(QTreeWidget* view, int index, const QString& text, int image, int sub_item);
void select_list_view_item(QTreeWidget* view, int index);
// The next selected item: from the start without a cursor; with one, a
// negative cursor counts as 0, the search starts at item *cursor, and the
// cursor becomes the result + 1. -1 when there is none.
int next_selected_list_view_item(const QTreeWidget* view, int* cursor);
// The same over a plain list of selection flags.
int next_selected_index(const std::vector<bool>& selected, int* cursor);
