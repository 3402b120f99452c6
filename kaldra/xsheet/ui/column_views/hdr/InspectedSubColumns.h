// The items the inspectors of the column types show: the inspected entries
// (columns stand for their sub-columns), set by whoever gathers them, and the
// inspected key cells, each narrowed to those whose view an inspector serves.
#pragma once
#include <vector>

class KeyCell;
class KeyCellInspector;
class SubColumn;
class XSNodeColumnUI;

void set_inspected_subcolumns(const std::vector<SubColumn*>& entries);
// Each once, columns replaced by their sub-columns, in order.
std::vector<SubColumn*> inspected_subcolumns();
// Those whose view answers the inspector as its column interface.
std::vector<SubColumn*> inspected_subcolumns_of(XSNodeColumnUI* inspector);
// The inspected key cells whose cell view answers the inspector, in order.
std::vector<KeyCell*> inspected_key_cells_of(const KeyCellInspector* inspector);
