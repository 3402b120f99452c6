// The panel behind the "Ratio Panel" dialog of one ratioed key: the link's
// ratios, lock values and lock frame as texts in the key's units, the source
// candidates, and Apply, which stores them as one undo step.
#pragma once
#include <memory>
#include <vector>

#include "QORString.h"
#include "QORWindow.h"

class MeasureUnits;
class NumericKeyCell;
class NumericSubColumn;
class RatioKeyCellData;
class RatioPanelDialog;

class RatioPanel : public QORWindow {
public:
    static constexpr const char* kUndoKey = "xsheet/UndoApplyRatioValues";
    static constexpr const char* kTypesDiffer = "xsheet/RatioTypesDiffer";

    explicit RatioPanel(RatioKeyCellData* data);
    ~RatioPanel() override;

    // Shows the dialog modally; OK applies without reloading. True for OK.
    bool run();
    void load_values();
    // load_values, then the dialog's members from the texts, shown.
    void reload();
    void fill_source_list();
    void store_values(const std::vector<QORString>& ratios, const std::vector<QORString>& locks,
                      const QORString& lock_frame, NumericSubColumn* source);
    void apply(const std::vector<QORString>& ratios, const std::vector<QORString>& locks, const QORString& lock_frame,
               NumericSubColumn* source);
    void apply_from_dialog(bool reload_after);
    void set_unit(int type);
    void choose_source(int index);
    // Warns when the key's units and the source's measure different things.
    void check_types(NumericSubColumn* source);

    // 1 distances, 2 angles, 3 percent, 4 none.
    static int category_of(int unit_type);

    int components() const { return components_; }
    const std::vector<QORString>& ratio_texts() const { return ratio_texts_; }
    const std::vector<QORString>& lock_texts() const { return lock_texts_; }
    const QORString& lock_frame_text() const { return lock_frame_text_; }
    NumericSubColumn* source() const { return source_; }
    const std::vector<NumericSubColumn*>& candidates() const { return candidates_; }
    int source_index() const { return source_index_; }
    RatioPanelDialog* dialog() const { return dialog_.get(); }
    RatioKeyCellData* data() const { return data_; }

private:
    NumericSubColumn* track() const;
    int to_trimmed(int f) const;
    int to_full(int f) const;

    RatioKeyCellData* data_;
    int components_ = 1;
    std::vector<QORString> ratio_texts_, lock_texts_;
    QORString lock_frame_text_;
    NumericSubColumn* source_ = nullptr;
    std::vector<NumericSubColumn*> candidates_;
    std::unique_ptr<MeasureUnits> units_;
    std::unique_ptr<RatioKeyCellData> before_;
    std::unique_ptr<RatioPanelDialog> dialog_;
    int source_index_ = -1;
};

// Runs the Ratio Panel of a key with a ratio link; false when the key has
// none or the dialog was not ended with OK.
bool open_ratio_panel(NumericKeyCell* key);
