// The window half of the level inspector: an MDI child titled "Level
// Inspector" with a list view of the drawings and their state icons, the bar
// with "Rename", "Match" and "Remove", the Copy command, and the drag of the
// selected drawings onto their track in the exposure sheet.
#pragma once
#include <QAbstractListModel>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTreeView>
#include <memory>
#include <vector>

#include "DragService.h"
#include "LevelInspector_PBC.h"

class QPushButton;
class QtWindowPrimitives;
class LevelInspector_WIN32;

// The rows the list view shows: text and state, with the state's icon.
class LevelInspectorModel : public QAbstractListModel {
public:
    struct Row {
        QString text;
        int state = -1;
    };
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The rows replace the shown ones in one reset.
    void set_rows(std::vector<Row> rows);
    void append(Row row);
    const std::vector<Row>& rows() const { return rows_; }
    // The icon of a state 0, 1 or 2; none for others.
    static QIcon state_icon(int state);

private:
    std::vector<Row> rows_;
};

// The report-style list: typed characters are ignored, Ctrl+C copies and a
// drag of the selection starts the inspector's drag.
class MFCLevelInspectorListView : public QTreeView {
public:
    explicit MFCLevelInspectorListView(LevelInspector_WIN32& inspector);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    LevelInspector_WIN32& inspector_;
};

// The bar of buttons 1068 "Rename", 1069 "Match" and 1070 "Remove".
class MFCLevelInspectorBar : public QWidget {
public:
    static constexpr int kRename = 1068, kMatch = 1069, kRemove = 1070;
    explicit MFCLevelInspectorBar(LevelInspector_WIN32& inspector);
    QPushButton* button(int id) const;
    // Enabled as the list and its selection allow.
    void update_buttons();

private:
    LevelInspector_WIN32& inspector_;
    QPushButton* rename_;
    QPushButton* match_;
    QPushButton* remove_;
};

// The frame: closing it hides the inspector, which stays for the process.
class MFCLevelInspectorFrame : public QMdiSubWindow {
public:
    MFCLevelInspectorFrame(LevelInspector_WIN32& inspector, bool with_bar);
    MFCLevelInspectorListView* list_view() const { return view_; }
    MFCLevelInspectorBar* bar() const { return bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MFCLevelInspectorListView* view_;
    MFCLevelInspectorBar* bar_ = nullptr;
};

// The feedback of one drag, made for its length: while copying with a digit
// key 2 to 9 held (the highest wins) the cursor of that digit, else the
// default cursors.
class MFCLevelInspectorDropSource {
public:
    // The digit's cursor resource (2: 105, 3: 104, 4: 106, 5: 108, 6: 109,
    // 7: 111, 8: 107, 9: 110); 0 for the default cursors.
    int GiveFeedback(int effect) const;
    // The picture of a digit cursor resource; null for 0.
    static QPixmap cursor_picture(int resource);
};

class LevelInspector_WIN32 : public LevelInspector_PBC {
public:
    static constexpr const char* kTitle = "Level Inspector";
    explicit LevelInspector_WIN32(bool with_bar = true);
    ~LevelInspector_WIN32() override;

    void clear_entries() override;
    void add_entry(const QORString& name, int state) override;
    void begin_entries() override;
    void end_entries() override;
    std::unique_ptr<NameList> selection(int& first, int& last) override;
    std::unique_ptr<QORLinkedList> selected_names(bool all_if_none) override;

    // The frame's Copy: the selected items onto the key clipboard.
    void copy_command();
    // Copy, then a drag of the level's name that the track's drop target reads.
    void begin_drag();
    // Shown in the application's frame, then refreshed.
    void show_and_refresh();

    MFCLevelInspectorFrame* frame() const { return frame_; }
    LevelInspectorModel& model() { return model_; }
    // The selected rows, ascending.
    std::vector<int> selected_rows() const;
    // The drag loop; tests put their own in its place (not owned; null: Qt's).
    void set_drag_runner(DragRunner* runner) { runner_ = runner; }
    // The formats of the last drag begun.
    const DragFormats& last_drag() const { return last_drag_; }
    // The drop source of the drag running; null between drags.
    const MFCLevelInspectorDropSource* drop_source() const { return source_; }

private:
    LevelInspectorModel model_;
    MFCLevelInspectorFrame* frame_ = nullptr;
    std::unique_ptr<QtWindowPrimitives> platform_;
    bool batching_ = false;
    bool layout_restored_ = false;
    std::vector<LevelInspectorModel::Row> pending_;
    DragRunner* runner_ = nullptr;
    DragFormats last_drag_;
    const MFCLevelInspectorDropSource* source_ = nullptr;
};
