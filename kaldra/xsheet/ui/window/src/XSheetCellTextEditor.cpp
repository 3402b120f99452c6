#include "XSheetCellTextEditor.h"

#include "BaseCell.h"
#include "BaseCellView.h"
#include "SubColumnView.h"

void XSheetCellTextEditor::attach(SubColumnView* owner, BaseCell* cell) {
    CellTextEditor_WIN32::attach(owner, cell);
    if (BaseCellView* v = view()) set_font(v->label_font());
}

BaseCellView* XSheetCellTextEditor::view() const {
    // Looked up each time: the view may go before the editor hears of it.
    if (owner() == nullptr || cell() == nullptr) return nullptr;
    return dynamic_cast<BaseCellView*>(owner()->find_cell_view(cell()->frame()));
}
