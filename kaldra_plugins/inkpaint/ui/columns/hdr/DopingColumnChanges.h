// The undoable settings of drawing columns set from their inspector page: a
// column's prefix (its level's drawings renamed along), prefix placement and
// pegging display; a view's DPI and paper-orientation marks; and a column's
// level replaced by another level folder. Each is made done, after its edit.
#pragma once
#include <memory>

#include "CNodeInkPaint.h"
#include "Change.h"
#include "QORString.h"

class BaseSceneAsset;
class Column;
class DopingSubColumn;
class DopingSubColumnView;
class QORFileReference;
class SubColumnView;

class ColumnSettingChange : public Change {
public:
    enum Kind { kPrefix = 1, kPlacement = 2, kPegging = 3 };

    // The old values are the column's (and its view's) when the record is made.
    static ColumnSettingChange* prefix(DopingSubColumn* column, const QORString& prefix);
    static ColumnSettingChange* placement(DopingSubColumn* column, bool prefix_first);
    static ColumnSettingChange* pegging(DopingSubColumn* column, int display, int units);

    void apply() override { set(true); }
    void revert() override { set(false); }

private:
    ColumnSettingChange(DopingSubColumn* column, int kind);
    void set(bool to_new);
    // The level's drawings named `from` + " " + rest take `to` + " " + rest.
    void rename_drawings(const QORString& from, const QORString& to);

    DopingSubColumn* column_;
    int kind_;
    QORString new_prefix_, old_prefix_;
    unsigned char new_placement_ = 0, old_placement_ = 0;
    int new_display_ = 0, old_display_ = 0;
    int new_units_ = 0, old_units_ = 0;
};

class DisplayOptionChange : public Change {
public:
    // which 0 flips the DPI mark, 1 the paper-orientation mark.
    DisplayOptionChange(DopingSubColumnView* view, int which);
    void apply() override { set(new_dpi_, new_orientation_); }
    void revert() override { set(old_dpi_, old_orientation_); }

private:
    void set(bool dpi, bool orientation);
    DopingSubColumnView* view_;
    bool old_dpi_, new_dpi_, old_orientation_, new_orientation_;
};

class ReplaceLevelChange : public Change {
public:
    // The column's level node takes the folder (taken) and the asset (the
    // scene's) on the first application, with `fresh` (taken, bound to the
    // new level then) in place of `old`. When the new keys name only drawings
    // that old keys name too, the new column takes the old timing.
    ReplaceLevelChange(QORFileReference* folder, BaseSceneAsset* asset, DopingSubColumn* old, DopingSubColumn* fresh);
    // The track and level state not in use go with the record.
    ~ReplaceLevelChange() override;
    void apply() override;
    void revert() override;
    DopingSubColumn* new_column() const { return new_column_; }

private:
    void swap(DopingSubColumn* out, DopingSubColumn* in);
    std::unique_ptr<QORFileReference> folder_;
    BaseSceneAsset* asset_;
    DopingSubColumn* old_column_;
    DopingSubColumn* new_column_;
    Column* column_;
    CNodeInkPaint* node_;
    CNodeInkPaint::LevelState old_state_;
    std::unique_ptr<CNodeInkPaint::LevelState> new_state_;
    bool applied_ = false;
};
