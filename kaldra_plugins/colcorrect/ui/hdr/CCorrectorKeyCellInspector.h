// The "Key" page of colour-corrector keys: its "Color Corrector..." button
// opens the correction panel of the current key's mode, and the back-end
// turns each panel edit into undo steps of every inspected colour-corrector key.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "InspectorClientPage.h"
#include "KeyCellInspector.h"
#include "QORColour.h"

class CCorrectorKeyCellInspector;
class CCorrectorPanel;
class CNode;
class ColourGraph;
class KeyCell;
class SubColumn;
class XSheet;

// The drawing window's interactive redraw of one node around an edit;
// installed by the program, nothing until then.
struct CCorrectorDrawingUpdate {
    void (*begin)(CNode* node) = nullptr;
    void (*end)() = nullptr;
};
void install_ccorrector_drawing_update(CCorrectorDrawingUpdate update);

// The sheet the track's view shows; null without a view.
XSheet* ccorrector_sheet_of(SubColumn* track);

// Dialog 335: the push button 1003 "Color Corrector...".
class MFCCCorrectorKeyCellInspector : public InspectorClientPage {
public:
    enum Id { kOpen = 1003, kReference = 1004 };
    explicit MFCCCorrectorKeyCellInspector(CCorrectorKeyCellInspector& owner);

private:
    void on_set_active() override { activated(kReference); }
};

class CCorrectorKeyCellInspector : public KeyCellInspector {
public:
    // Made on first use; reset_instance makes the next use build it anew.
    static CCorrectorKeyCellInspector& instance();
    static void reset_instance();
    CCorrectorKeyCellInspector();
    ~CCorrectorKeyCellInspector() override;

    QORString item_kind() const override { return QORString("Key"); }
    InspectorPage* inspector_page() override { return page_.get(); }
    ControlResizer* page_resizer() override { return page_->resizer(); }
    void refresh() override { inspect(); }
    // Finds the current key among the items and loads the panel from it.
    void refresh_page(const std::vector<KeyCell*>& items) override;

    // The first inspected colour-corrector key; the panel hidden without one,
    // else loaded from it.
    void find_current_key_cell();
    // The panel of the current key's mode, made (or remade when the mode
    // differs from the last panel's) and shown, then loaded.
    void show_panel();
    void hide_panel();
    // A new panel for the mode (0 RGB, 1 HSV, 2 tint, 3 graph); null for another.
    std::unique_ptr<CCorrectorPanel> make_panel(int mode);

    // Each inspected key becomes its own undo step, then after_change.
    void change_factor(double factor);
    void change_rgb(int selector, int contrast);
    void change_hsv(int selector, int contrast);
    void change_tint(const QORColour& colour, bool preserve_contrast);
    void change_graph(double saturation_change, const std::array<const ColourGraph*, 5>& curves);
    // The inspected keys' factor when they all have the same, else 0.
    double common_factor() const;
    // The inspected keys whose view answers this inspector.
    std::vector<KeyCell*> inspected() const;

    KeyCell* current_key_cell() const { return current_; }
    CCorrectorPanel* panel() const { return panel_.get(); }
    MFCCCorrectorKeyCellInspector& page() const { return *page_; }
    static int last_panel_mode;

private:
    // Files the record made for each key under the message, one step per key.
    template <class MakeChange>
    void change_each(const char* message, bool drawing_update, MakeChange make);
    // The page flagged for refresh, the current key's frame told it changed.
    void after_change();

    KeyCell* current_ = nullptr;
    std::unique_ptr<CCorrectorPanel> panel_;
    std::unique_ptr<MFCCCorrectorKeyCellInspector> page_;
};
