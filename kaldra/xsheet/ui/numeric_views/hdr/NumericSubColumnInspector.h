// The inspector back-end of numeric tracks: the display code, unit type and
// decimal places of every selected numeric track view at once, each change
// one undo step, and the track the parameter graph shows.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "QORString.h"
#include "SubColumnInspector.h"

class MFCNumericColumnInspector;
class NumericSubColumn;
class NumericSubColumnView;

// Shows the parameter graph on the track (null clears it); with show clear it
// only refreshes a graph that is open. The graph window installs it.
using ParameterGraphOpener = void (*)(NumericSubColumn* target, bool show);
void install_parameter_graph_opener(ParameterGraphOpener opener);

class NumericSubColumnInspector : public SubColumnInspector {
public:
    // One for the program, made on first use with its page.
    static NumericSubColumnInspector& instance();
    ~NumericSubColumnInspector() override;

    InspectorPage* inspector_page() override;
    ControlResizer* page_resizer() override { return nullptr; }
    // Loads the page from the selection.
    void refresh_page(const std::vector<SubColumn*>& items) override;
    // The graph on the target, opened (show) or only refreshed when open.
    void open_parameter_graph(bool show = true) const;

    // What the page shows: list and radio indexes, -1 where the selection differs.
    struct PageState {
        int display_type = 1;  // 0 values and keys, 1 values only, 2 keys only, 3 key values only
        int absolute = 0;      // 0 keys and in-betweens, 1 keys only
        int increment = 0;     // 0 none, 1 from the previous key, 2 from the previous frame
        std::vector<std::pair<QORString, int>> units;  // names and types allowed for the whole selection
        int unit = -1;         // index in units
        int decimals = -1;
    };
    PageState page_state() const;
    // Types 1 to 11 that every view of the selection may take.
    static std::vector<int> allowed_units(const std::vector<NumericSubColumnView*>& views);
    // The code the page's controls give: 100 (type + 1) + 10 (increment + 1) + absolute + 1.
    static int code_of(int display_type, int increment, int absolute);

    // Each sets every view of the selection that differs, one undo step.
    void set_display_code(int code);
    void set_decimal_places(int n);
    void set_unit_type(int type);

    // The inspected sub-columns whose view answers this back-end.
    std::vector<NumericSubColumnView*> selection() const;
    std::vector<NumericSubColumnView*> selection_of(const std::vector<SubColumn*>& items) const;
    // The one selected track of one component or in path mode, else the one
    // such track of the selected numeric keys; null for none or several.
    NumericSubColumn* graph_target() const;

private:
    NumericSubColumnInspector();
    std::unique_ptr<MFCNumericColumnInspector> page_;
};
