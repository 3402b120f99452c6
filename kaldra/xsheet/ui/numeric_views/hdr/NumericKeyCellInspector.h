// The inspector back-end of numeric keys: the one selected key's value as
// text, typed back into it, and its "Ratioed" switch, each one undo step.
#pragma once
#include <memory>
#include <vector>

#include "KeyCellInspector.h"
#include "QORString.h"

class InspectorPage;
class MFCNumericKeyCellInspector;
class NumericKeyCell;
class RatioKeyCellData;

// Runs the Ratio Panel on a ratioed key's data; the panel installs it.
using RatioPanelOpener = void (*)(RatioKeyCellData* data);
void install_ratio_panel_opener(RatioPanelOpener opener);

class NumericKeyCellInspector : public KeyCellInspector {
public:
    // One for the program, made on first use.
    static NumericKeyCellInspector& instance();
    ~NumericKeyCellInspector() override;

    InspectorPage* inspector_page() override;
    // Loads the page from the one key.
    void refresh_page(const std::vector<KeyCell*>& items) override;
    bool is_ratioed() const;
    void open_ratio_panel() const;
    // The graph of the one key's track.
    void open_parameter_graph() const;
    // The inspected keys of the numeric kinds.
    std::vector<NumericKeyCell*> keys() const;
    // The one key's components as shown, separated by a space (two at most);
    // empty unless exactly one key is inspected.
    QORString inq_value_text() const;
    // Whether the value may be typed: fewer than three components, no path, not ratioed.
    bool value_editable() const;
    // The text typed into the one key: a value, or two separated by a space.
    void apply_value_text(const QORString& text);
    // The one key ratioed or plain, one undo step.
    void set_ratioed(bool on);

private:
    NumericKeyCellInspector();
    std::unique_ptr<MFCNumericKeyCellInspector> page_;
    NumericKeyCell* single_key() const;
};
