// The inspector back-end of move columns: the mode of the first selected move
// column as the page's radio choice, and a mode chosen on the page applied to
// every selected move column.
#pragma once
#include <memory>
#include <vector>

#include "NodeColumnUI.h"

class MFCMoveColumnInspector;
class MoveColumnView;

// It stands in for the node-column UI that a column view answers.
class MoveColumnInspectorPage : public XSNodeColumnUI {
public:
    // One for the program, made on first use with its page.
    static MoveColumnInspectorPage& instance();
    ~MoveColumnInspectorPage() override;

    InspectorPage* inspector_page() override;
    ControlResizer* page_resizer() override { return nullptr; }
    void refresh_page() override;
    // Radio rows top to bottom: "2 Subcolumns", "1 Subcolumn", "Path", "Radial".
    static int radio_of_mode(int mode);
    static int mode_of_radio(int radio);
    // The radio of the first selected move column's mode; "Path" with none.
    int mode_choice() const;
    // Every selected move column rebuilt for the mode.
    void set_mode(int mode);
    // The entries of the inspected column list whose view answers this back-end.
    std::vector<MoveColumnView*> selection() const;

private:
    MoveColumnInspectorPage();
    std::unique_ptr<MFCMoveColumnInspector> page_;
};
