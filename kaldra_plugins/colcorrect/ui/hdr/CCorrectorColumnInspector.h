// The "Column" page of colour-corrector tracks: the correction mode of the
// inspected tracks as one radio group; a choice renames and re-modes every
// track that differs, as one undo step.
#pragma once
#include <memory>
#include <vector>

#include "InspectorClientPage.h"
#include "SubColumnInspector.h"

class CCorrectorColumnInspector;
class CCorrectorSubColumn;

// Dialog 334: "RGB" 1000, "HSV" 1001, "Tint (hidden)" 1002 (hidden and
// disabled), "Graph" 1003; the group's index is the mode.
class MFCCorrectorColumnInspector : public InspectorClientPage {
public:
    enum Id { kRGB = 1000, kHSV = 1001, kTint = 1002, kGraph = 1003, kReference = 1054 };
    explicit MFCCorrectorColumnInspector(CCorrectorColumnInspector& owner);
    // The buttons from the selected mode (false) or back (true).
    void update_data(bool save);
    // -1 after construction: no button selected.
    int selected_mode = -1;

private:
    void on_set_active() override { activated(kReference); }
    CCorrectorColumnInspector& owner_;
};

class CCorrectorColumnInspector : public SubColumnInspector {
public:
    static CCorrectorColumnInspector& instance();
    static void reset_instance();
    CCorrectorColumnInspector();
    ~CCorrectorColumnInspector() override;

    QORString item_kind() const override { return QORString("Column"); }
    InspectorPage* inspector_page() override { return page_.get(); }
    ControlResizer* page_resizer() override { return page_->resizer(); }
    void refresh_page(const std::vector<SubColumn*>& items) override;

    // -2 for no colour-corrector track among the items, -1 for a mix, else their mode.
    int common_mode(const std::vector<SubColumn*>& items) const;
    // Every inspected track not in the mode takes it and its name ("RGB",
    // "HSV", "Tint", else "Graph"), one undo step; none when all have it.
    void change_mode(int mode);
    std::vector<CCorrectorSubColumn*> inspected() const;
    MFCCorrectorColumnInspector& page() const { return *page_; }

private:
    std::vector<CCorrectorSubColumn*> tracks_of(const std::vector<SubColumn*>& items) const;
    std::unique_ptr<MFCCorrectorColumnInspector> page_;
};
