// The registration node's inspector back-end: one row per input (its name,
// its kind and, for the "Reg" node, whether it is composited), the kinds the
// selected input may take, "Save Reg into Drawings" and the Enabled/Disabled
// choice, kept as the page's state for the page widget to show. One for both
// registration nodes, made on first use.
#pragma once
#include <vector>

#include "QORString.h"

class CNodeRegBase;

class RegNodeColumnUI {
public:
    // The registration nodes the inspector shows; none until the window installs its list.
    using InspectedNodes = std::vector<CNodeRegBase*> (*)();
    static void install_inspected_nodes(InspectedNodes list);

    static RegNodeColumnUI& instance();

    // The one inspected node; null for none or several.
    CNodeRegBase* inspected_node() const;
    // Row i's text; empty outside the inputs or without a node.
    static QORString input_label(const CNodeRegBase* node, int i);
    void fill_list();
    void update_type_combo();
    void refresh();
    // The new kind for the row (with the alert when key cells lose links),
    // then the node marked and the page refreshed.
    void set_input_type(int row, int type);
    // The combo's entry c for the selected input.
    void choose_type(int c);
    // Enabled (0) or Disabled (1) for every inspected node.
    void set_disabled(int flag);
    // "Save Reg into Drawings", asking.
    void save();

    void select(int row);
    const std::vector<QORString>& rows() const { return rows_; }
    int selected_row() const { return selected_; }
    const std::vector<QORString>& combo_entries() const { return combo_; }
    bool combo_enabled() const { return combo_enabled_; }
    int combo_selection() const { return combo_selection_; }
    bool save_enabled() const { return save_enabled_; }
    // -1 none or mixed, 0 enabled, 1 disabled.
    int radio() const { return radio_; }

private:
    int selected_type() const;

    std::vector<QORString> rows_;
    int selected_ = -1;
    std::vector<QORString> combo_;
    bool combo_enabled_ = false;
    int combo_selection_ = -1;
    bool save_enabled_ = false;
    int radio_ = -1;
};
