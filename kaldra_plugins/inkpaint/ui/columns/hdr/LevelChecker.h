// The check of levels against the drawing columns that show them: the columns
// are gathered in groups by level; each column whose keys do not name the
// level's drawings is reported, and on request reloaded from the level, as
// one undo step of the sheet.
#pragma once
#include <vector>

#include "QORString.h"

class DopingSubColumn;
class ProgressPanel;
class XSheet;

// The drawing columns that show one level (not owned).
class LevelCheckGroup {
public:
    explicit LevelCheckGroup(int asset_index) : asset_index_(asset_index) {}
    int asset_index() const { return asset_index_; }
    const std::vector<DopingSubColumn*>& columns() const { return columns_; }
    void add(DopingSubColumn* column) { columns_.push_back(column); }

private:
    int asset_index_;
    std::vector<DopingSubColumn*> columns_;
};

class LevelChecker {
public:
    // What a column's keys are to its level's drawings.
    enum Kind { kMoreDrawings = 0, kMoreKeys = 1, kMatched = 2, kChanged = 3 };

    // Made on first use.
    static LevelChecker& instance();

    void clear() { groups_.clear(); }
    // Into the group of its level's asset, a new group when none has it.
    void add(DopingSubColumn* column);
    bool has_groups() const { return !groups_.empty(); }
    const std::vector<LevelCheckGroup>& groups() const { return groups_; }
    // Examines the groups in order under the program's progress panel
    // ("Checking levels"); a Stop ends the run after the current column.
    void run(XSheet& sheet);
    // The same under a panel of the caller's.
    void run(XSheet& sheet, ProgressPanel& panel);

    // The column's keys against its level's drawings; the names that differ
    // are added to `differing` (earlier columns of a group leave theirs).
    static Kind classify(const DopingSubColumn& column, std::vector<QORString>& differing);

private:
    // False when the run is to stop.
    bool check_group(XSheet& sheet, const LevelCheckGroup& group, ProgressPanel& panel);
    std::vector<LevelCheckGroup> groups_;
};

// Makes the empty column that replaces a column on reload, marked to import
// its level's drawings: a plain drawing column unless tests set another
// (null puts the plain one back).
using ReloadColumnMaker = DopingSubColumn* (*)(const DopingSubColumn& old);
ReloadColumnMaker& column_maker();
void set_reload_column_maker(ReloadColumnMaker maker);

// Replaces each column by a new one bound to its level, one undo step
// ("kalinkpaint/UndoReplaceLevel") of the sheet.
void reload_columns(XSheet& sheet, const std::vector<DopingSubColumn*>& columns);

// After a scene is read: gathers the sheet's drawing columns and, unless
// `always` is set, asks first; a cancelled question checks nothing.
void check_levels_after_load(XSheet& sheet, bool always);
