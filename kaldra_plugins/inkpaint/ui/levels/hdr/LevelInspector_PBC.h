// The portable half of the level inspector: the list of the drawings of the
// level whose drawing track is selected in the exposure sheet, each with its
// processing state, rebuilt on every refresh, and the commands that rename
// drawings, rename them after their first exposure, remove their artwork and
// copy them to the sheet's key clipboard. The window half shows the list.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "GraphicWindow.h"
#include "NameList.h"
#include "QORString.h"

class CNodeInkPaint;
class DopingSubColumn;
class LevelInspector_PBC;
class QORLinkedList;

// One shown item: the track's prefix, a blank and the drawing name, and the
// drawing's state (-1 for a drawing a key names that the level lacks).
class LevelInspectorEntry : public QORObject {
public:
    LevelInspectorEntry(const QORString& text, int drawing_state) : name(text), state(drawing_state) {}
    QORString name;
    int state = -1;
};

// Hears that the inspectors were chosen again (a new selection, a scene
// closed) and refreshes the inspector.
class LevelInspectorWatcher : public QORObject {
public:
    explicit LevelInspectorWatcher(LevelInspector_PBC* inspector) : inspector_(inspector) {}
    void update() override;

private:
    LevelInspector_PBC* inspector_;
};

// A list of names held by value, for the naming service.
class TextNameList : public NameList {
public:
    explicit TextNameList(std::vector<QORString> names) : names_(std::move(names)) {}
    QORString name_at(int i) const override;
    int count() const override { return static_cast<int>(names_.size()); }

private:
    std::vector<QORString> names_;
};

class LevelInspector_PBC : public GraphicWindow {
public:
    static constexpr const char* kLayoutName = "LevelInspector";

    LevelInspector_PBC();
    ~LevelInspector_PBC() override;
    LevelInspector_PBC(const LevelInspector_PBC&) = delete;
    LevelInspector_PBC& operator=(const LevelInspector_PBC&) = delete;
    GraphicCanvas* canvas() const override { return nullptr; }
    QORString layout_name() const override { return QORString(kLayoutName); }

    // The single inspector, made through the installed maker on first use;
    // null without one.
    using Maker = LevelInspector_PBC* (*)();
    static void set_maker(Maker maker);
    static LevelInspector_PBC* instance();
    // Deletes the inspector made (tests, the program's end).
    static void destroy_instance();

    // The window half's list.
    virtual void clear_entries() = 0;
    virtual void add_entry(const QORString& name, int state) = 0;
    virtual void begin_entries() {}
    virtual void end_entries() {}
    // The drawing names of all items, with the first and last selected index
    // (all items when none is selected); null when there is nothing to act on.
    virtual std::unique_ptr<NameList> selection(int& first, int& last);
    // The drawing names of the selected items (owned QORString objects; all
    // items when none is selected and all_if_none is set); null when the list
    // is empty or, without all_if_none, nothing is selected.
    virtual std::unique_ptr<QORLinkedList> selected_names(bool all_if_none);

    void refresh();
    // The given item texts become keys 1, 2, ... of the track on the sheet's
    // key clipboard.
    void copy_selection(std::unique_ptr<QORLinkedList> names);
    void rename_drawings();
    void match_drawings();
    // Level 0 clears the paint of the selected drawings, 1 also removes their
    // line and paint layers, 2 also their captured artwork; each from disk.
    void remove(int level);

    DopingSubColumn* column() const { return column_; }
    const QORLinkedList* entries() const { return entries_.get(); }
    LevelInspectorWatcher* watcher() const { return watcher_.get(); }
    // The drawing name of an item text: what follows the track's prefix and its blank.
    QORString drawing_part(const QORString& text) const;

protected:
    // The drawing track selected in the current exposure-sheet window; null for none.
    virtual DopingSubColumn* current_column() const;

private:
    // Renames old[i] to fresh[i] as one undo step of the sheet.
    void commit_rename(std::vector<QORString> old_names, std::vector<QORString> new_names);

    std::unique_ptr<LevelInspectorWatcher> watcher_;
    DopingSubColumn* column_ = nullptr;
    std::unique_ptr<QORLinkedList> entries_;
};

// The level node of a drawing track; null for none.
CNodeInkPaint* level_node_of(const DopingSubColumn* column);

// After the user agrees, the named drawings of the track's level (names
// without the level's prefix) lose their paint (level 0), also their line and
// paint layers (1), or also their captured artwork (2), each saved to disk; a
// drawing that cannot be changed is alerted. False when nothing was asked or
// the user declined.
bool remove_drawing_artwork(DopingSubColumn* column, const std::vector<QORString>& names, int level);
