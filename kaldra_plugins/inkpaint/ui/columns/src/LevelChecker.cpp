/*
 * Compares the keys of drawing columns with the drawings of their levels and offers to replace
 * columns that disagree. check_levels_after_load() empties the shared checker, gathers the sheet's
 * columns into groups by asset index and runs it; each group is then classified column by column,
 * with a question for each mismatch. Accepted columns go to reload_columns(), which builds fresh
 * ones and swaps them in as one undoable change.
 */
#include "LevelChecker.h"

#include <memory>

#include "AlertHandler.h"
#include "Column.h"
#include "DopingSubColumn.h"
#include "EvaluationLock.h"
#include "InkPaintLevel.h"
#include "LevelNameLists.h"
#include "ProgressPanel.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "ReloadColumnsChange.h"
#include "XSheet.h"

namespace {

// Questions answer 1 for their first choice and 0 for the second, which is
// also what cancelling answers: the second choice is always the one that
// leaves the sheet as it is.
bool ask(const QORMessage& message, const QORMessage& title, const char* yes, const char* no) {
    return alert_choice3(message, title, QORMessage(yes), QORMessage(no)) == 1;
}

// Built without a message key and given its text directly, so a column prefix can be shown as it
// stands.
QORMessage plain_text(const QORString& text) {
    QORMessage m(nullptr);
    m.text = text;
    return m;
}

// Walks down through nested columns, starting from the sheet itself. Only drawing subcolumns with
// type code 2 are handed to the checker.
void gather(SubColumn* s, LevelChecker& checker) {
    if (auto* column = dynamic_cast<Column*>(s)) {
        for (const QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next())
            gather(static_cast<SubColumn*>(l->object()), checker);
        return;
    }
    if (auto* drawing = dynamic_cast<DopingSubColumn*>(s); drawing != nullptr && drawing->type_code() == 2)
        checker.add(drawing);
}

}  // namespace

LevelChecker& LevelChecker::instance() {
    static LevelChecker checker;
    return checker;
}

// Columns with the same asset index share a group, so one answer can later serve them together.
// Groups keep the order in which their first column was met.
void LevelChecker::add(DopingSubColumn* column) {
    if (column == nullptr) return;
    for (LevelCheckGroup& g : groups_)
        if (g.asset_index() == column->asset_index()) {
            g.add(column);
            return;
        }
    groups_.emplace_back(column->asset_index());
    groups_.back().add(column);
}

void LevelChecker::run(XSheet& sheet) { run(sheet, progress_panel()); }

void LevelChecker::run(XSheet& sheet, ProgressPanel& panel) {
    panel.start(0.5f);
    panel.show_text(QORString("Checking levels"));
    // The groups may be cleared by a check started from inside this one.
    const std::vector<LevelCheckGroup> groups = groups_;
    for (const LevelCheckGroup& g : groups)
        if (!check_group(sheet, g, panel)) break;
    panel.stop();
}

// With drawings 1, 2, 3 and keys 1, 2, both keys are found and the result is kMoreDrawings; with
// keys 1, 4 the 4 stays unmatched and it is kChanged. A column without a level counts as matched.
// The differing list is carried through a group, so names left by an earlier column also count in
// the last test.
LevelChecker::Kind LevelChecker::classify(const DopingSubColumn& column, std::vector<QORString>& differing) {
    const InkPaintLevel* level = column.level();
    if (level == nullptr) return kMatched;
    const KeyNameList keys(column);
    const DrawingNameList drawings(*level);
    const bool had_differences = !differing.empty();
    // The longer list is looked up in a set of the shorter one's names.
    const bool more_drawings = drawings.count() > keys.count();
    const NameList& shorter = more_drawings ? static_cast<const NameList&>(keys) : drawings;
    const NameList& longer = more_drawings ? static_cast<const NameList&>(drawings) : keys;
    NameSet set;
    for (int i = 0; i < shorter.count(); ++i) set.insert(shorter.name_at(i));
    for (int i = 0; i < longer.count(); ++i) {
        const QORString name = longer.name_at(i);
        if (!set.contains(name)) differing.push_back(name);
    }
    if (!set.all_matched()) return kChanged;
    if (more_drawings) return kMoreDrawings;
    if (drawings.count() < keys.count()) return kMoreKeys;
    return had_differences || !differing.empty() ? kChanged : kMatched;
}

bool LevelChecker::check_group(XSheet& sheet, const LevelCheckGroup& group, ProgressPanel& panel) {
    const std::vector<DopingSubColumn*>& columns = group.columns();
    if (columns.empty()) return true;
    // The columns share an asset index, so the first one's level stands for the group. Without a
    // level or a drawing list there is nothing to compare, and the check moves on.
    const InkPaintLevel* level = columns.front()->level();
    if (level == nullptr || !level->has_drawing_list()) return true;
    std::vector<QORString> differing;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (panel.poll(static_cast<int>(i))) return false;
        DopingSubColumn* column = columns[i];
        const Kind kind = classify(*column, differing);
        if (kind == kMatched) continue;
        // Indexed by Kind, so the order must follow the enum; the empty entry belongs to kMatched,
        // which has been skipped above.
        static const char* const keys[] = {"kalinkpaint/MoreDrawingsThanKeys", "kalinkpaint/MoreKeysThanDrawings",
                                           "", "kalinkpaint/LevelChanged"};
        const bool reload = ask(QORMessage(keys[kind], MessageText(column->prefix())), QORMessage("base/Alert"),
                                "base/Reload", "base/Ignore");
        // Offered only at the first column and when there are others to apply it to. A yes settles
        // the group either way: reload replaces its columns in one undo step, ignore leaves them,
        // and the rest are not compared.
        const bool for_all = i == 0 && columns.size() >= 2 &&
                             ask(QORMessage("kalinkpaint/ApplyToOther"), plain_text(column->prefix()), "base/Yes",
                                 "base/No");
        if (for_all) {
            if (reload) reload_columns(sheet, columns);
            return true;
        }
        if (reload) reload_columns(sheet, {column});
    }
    return true;
}

ReloadColumnMaker& column_maker() {
    static ReloadColumnMaker maker = [](const DopingSubColumn&) { return new DopingSubColumn(true); };
    return maker;
}

void set_reload_column_maker(ReloadColumnMaker maker) {
    // Null brings back the default maker, so column_maker() always holds something that can be
    // called.
    column_maker() = maker != nullptr ? maker : [](const DopingSubColumn&) { return new DopingSubColumn(true); };
}

// Null entries, columns without a parent and columns for which the maker returns null are passed
// over; the others are replaced together.
void reload_columns(XSheet& sheet, const std::vector<DopingSubColumn*>& columns) {
    std::vector<DopingSubColumn*> made, replaced;
    // Binding reads the level that a render on the worker may be reading.
    EvaluationLockHold hold;
    for (DopingSubColumn* old : columns) {
        auto* parent = old != nullptr ? old->parent() : nullptr;
        if (parent == nullptr) continue;
        // Owned here until it is complete, then released into the list passed to the change.
        std::unique_ptr<DopingSubColumn> fresh(column_maker()(*old));
        if (fresh == nullptr) continue;
        fresh->set_name(QORString("Ink&Paint"));
        fresh->set_asset_index(old->asset_index());
        // The level node finds its drawing track by the track's id.
        fresh->set_id(old->id());
        fresh->make_header_cells();
        // Bound to the level while it sits in the old column's column.
        fresh->set_parent(parent);
        fresh->set_parent(nullptr);
        // The two lists grow together, so entry i of made takes the place of entry i of replaced.
        made.push_back(fresh.release());
        replaced.push_back(old);
    }
    // Avoids leaving an empty step in the undo list.
    if (made.empty()) return;
    auto* change = new ReloadColumnsChange(made, replaced);
    change->apply();
    sheet.add_change(change);
    sheet.commit_changes(QORMessage("kalinkpaint/UndoReplaceLevel"));
}

void check_levels_after_load(XSheet& sheet, bool always) {
    LevelChecker& checker = LevelChecker::instance();
    // The checker is shared and keeps its groups between runs, so columns from an earlier check
    // must go before gathering.
    checker.clear();
    gather(&sheet, checker);
    if (!checker.has_groups()) return;
    // With always set the question is not asked at all; otherwise declining it ends here with the
    // sheet unchanged.
    if (!always && !ask(QORMessage("kalinkpaint/CheckQuestion"), QORMessage("kalinkpaint/CheckLevels"), "base/Yes",
                        "base/No"))
        return;
    checker.run(sheet);
}
