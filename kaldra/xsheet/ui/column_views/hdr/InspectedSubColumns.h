// The items an inspector of the column types acts on: those of the inspected
// sub-columns and key cells whose view answers it as its back-end.
#pragma once
#include <vector>

class KeyCell;
class KeyCellInspector;
class SubColumn;
class SubColumnInspector;

std::vector<SubColumn*> subcolumns_of(const SubColumnInspector* inspector, const std::vector<SubColumn*>& items);
std::vector<KeyCell*> key_cells_of(const KeyCellInspector* inspector, const std::vector<KeyCell*>& items);
