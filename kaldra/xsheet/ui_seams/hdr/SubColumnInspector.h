// The base of the sub-column (column-type and node-column) inspector back-ends:
// each inspection hands the inspector manager's list of inspected sub-columns
// to refresh_page, which the column types override.
#pragma once
#include <vector>

#include "InspectorClient.h"

class SubColumn;

class SubColumnInspector : public InspectorClient {
public:
    void inspect() override;
    QORString item_kind() const override { return QORString("Column"); }
    // Refills the page from the items; nothing here.
    virtual void refresh_page(const std::vector<SubColumn*>& /*items*/) {}
};

// The inspector manager's lists of the current scene window set, installed by
// it: the selected sub-columns that are not whole columns, and the columns
// that hold them (or the selected columns when no plain sub-column is).
// Empty while nothing is installed (no current window set).
using InspectedSubColumns = std::vector<SubColumn*> (*)();
void install_inspected_subcolumns(InspectedSubColumns list);
void install_inspected_column_list(InspectedSubColumns list);
std::vector<SubColumn*> inspected_subcolumns();
std::vector<SubColumn*> inspected_column_list();
