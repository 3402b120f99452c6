// The level inspector, the naming dialog and the pencil-test import in the
// program: the inspector opened from Tools > Level Inspector over the drawing
// track clicked in the sheet, its drag onto that track with 3 held, a rename
// through the naming dialog, Remove, and a pencil test and a ".names" file
// brought in through File > Import v1.7 Pencil Test, each edit one undo step.
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CanvasHostWidget.h"
#include "ClipboardService.h"
#include "Column.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "KeyCell.h"
#include "LevelAttributes.h"
#include "LevelDialogHooks.h"
#include "LevelInspector_WIN32.h"
#include "NamingWindow_WIN32.h"
#include "ProgramSession.h"
#include "QORFileReference.h"
#include "QORLinkedList.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SoundSubColumn.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kLevelInspectorMenu = 51110, kPencilTestMenu = 51052;

std::vector<int> level_key_frames(const SubColumn& s) {
    std::vector<int> out;
    for (BaseCell* c = s.keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
    return out;
}

std::vector<std::string> level_rows(LevelInspector_WIN32& inspector) {
    std::vector<std::string> out;
    for (const auto& r : inspector.model().rows()) out.push_back(r.text.toStdString());
    return out;
}

// The sample's painted level as the inspector lists it.
std::vector<std::string> level_sample_rows() { return {"Ball 1", "Ball 5", "Ball 9", "Ball 13", "Ball 17", "Ball 21"}; }

std::vector<CNodeInkPaint*> level_nodes(const CNodeGraph& graph) {
    std::vector<CNodeInkPaint*> out;
    for (QORLinkOb* l = graph.nodes().head(); l != nullptr; l = l->next())
        if (auto* n = dynamic_cast<CNodeInkPaint*>(l->object())) out.push_back(n);
    return out;
}

// The level nodes of the graph that are not among the old ones, in graph order.
std::vector<CNodeInkPaint*> levels_added(const CNodeGraph& graph, const std::vector<CNodeInkPaint*>& old) {
    std::vector<CNodeInkPaint*> out;
    for (CNodeInkPaint* n : level_nodes(graph))
        if (std::find(old.begin(), old.end(), n) == old.end()) out.push_back(n);
    return out;
}

std::string level_pencil_bytes(std::int32_t count, const std::string& text) {
    std::string out;
    for (std::uint32_t v : {0x82749278u, static_cast<std::uint32_t>(count)})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out + text;
}

// Hands out the listed folders as new levels; an empty entry is a cancelled request.
class LevelListHooks : public LevelDialogHooks {
public:
    explicit LevelListHooks(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    void begin() override {}
    void end() override {}
    bool choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) override {
        modes.push_back(mode);
        more = false;
        if (next_ >= paths_.size()) return false;
        const std::string p = paths_[next_++];
        if (p.empty()) return false;
        path = QORString(p.c_str());
        folder = new QORFileReference(path, 0, true);
        return true;
    }
    std::vector<int> modes;

private:
    std::vector<std::string> paths_;
    std::size_t next_ = 0;
};

}  // namespace

class LevelInspectorInProgram : public ProgramSession {
protected:
    void TearDown() override {
        LevelDialogHooks::install(nullptr);
        ProgramSession::TearDown();
    }
    // The sample's painted level: its drawing track's view, clicked at frame 1
    // as a user picks the track, and the inspector opened from the menu.
    LevelInspector_WIN32* open_inspector() { return open_inspector_at(sample_copy()); }
    LevelInspector_WIN32* open_inspector_at(const std::string& path) {
        view_ = nullptr;
        if (!open(path)) return nullptr;
        settle();
        w_ = sheet_window();
        if (w_ == nullptr) return nullptr;
        for (SubColumn* s : w_->xsheet()->all_sub_columns())
            if (s->type_code() == 2 && !s->is_column()) view_ = SubColumnView::view_of(s);
        if (view_ == nullptr) return nullptr;
        QTest::mouseClick(w_->frame()->canvas_view(), Qt::LeftButton, Qt::NoModifier, sheet_cell_point(view_, 1));
        settle();
        choose(kLevelInspectorMenu);
        return dynamic_cast<LevelInspector_WIN32*>(LevelInspector_PBC::instance());
    }
    void select_rows(LevelInspector_WIN32& inspector, std::initializer_list<int> rows) {
        QTreeView* list = inspector.frame()->list_view();
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(inspector.model().index(r), QItemSelectionModel::Select);
    }
    DopingSubColumn* track() const { return view_ != nullptr ? static_cast<DopingSubColumn*>(view_->subcolumn()) : nullptr; }

    XSheetWindow_WIN32* w_ = nullptr;
    SubColumnView* view_ = nullptr;
};

TEST_F(LevelInspectorInProgram, TheMenuOpensTheInspectorOverTheClickedTrack) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->frame()->isVisible());
    EXPECT_EQ(inspector->frame()->windowTitle().toStdString(), "Level Inspector");
    EXPECT_EQ(inspector->column(), track());
    EXPECT_EQ(level_rows(*inspector),
              level_sample_rows());
    for (const auto& r : inspector->model().rows()) EXPECT_GE(r.state, 0) << r.text.toStdString();
    inspector->frame()->resize(240, 300);
    settle();
    inspector->frame()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/level-inspector-inspector.png");
    // Nothing selected: Rename and Match act on all, Remove waits for a selection.
    MFCLevelInspectorBar* bar = inspector->frame()->bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->button(MFCLevelInspectorBar::kRename)->isEnabled());
    EXPECT_FALSE(bar->button(MFCLevelInspectorBar::kRemove)->isEnabled());
    select_rows(*inspector, {0, 2});
    alerts.texts.clear();
    QTest::mouseClick(bar->button(MFCLevelInspectorBar::kRename), Qt::LeftButton);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(QORMessage("kalinkpaint/MustBeContiguous").text.c_str()), std::string::npos);
    // Its placement is kept under "LevelInspector" for the next inspector.
    inspector->frame()->move(37, 41);
    const QPoint placed = inspector->frame()->pos();
    LevelInspector_PBC::destroy_instance();
    choose(kLevelInspectorMenu);
    inspector = dynamic_cast<LevelInspector_WIN32*>(LevelInspector_PBC::instance());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->frame()->pos(), placed);
    // Another scene open: the inspectors are chosen again and the list follows.
    ASSERT_TRUE(open(sample_copy("other.scene")));
    settle();
    EXPECT_TRUE(level_rows(*inspector).empty()) << "no drawing track picked in the new scene";
}

// Drawings dragged from the list land on their own track spaced by the digit
// held; a track of another level refuses them.
TEST_F(LevelInspectorInProgram, ADragWithThreeHeldExposesTheDrawingsOnThrees) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    DopingSubColumn& s = *track();
    ASSERT_TRUE(w_->set_length(s.last_key_frame() + 20));
    settle();
    const int drop_frame = s.last_key_frame() + 2;
    const std::vector<int> before = level_key_frames(s);
    CanvasHostWidget* canvas = w_->frame()->canvas_view();
    const QPoint p = sheet_cell_point(view_, drop_frame);
    struct DropOnSheet : DragRunner {
        CanvasHostWidget* canvas;
        QPoint at;
        bool accepted = false;
        LevelInspector_WIN32* inspector = nullptr;
        int feedback = -1;
        int run_drag(const DragFormats& formats, int) override {
            feedback = inspector->drop_source() != nullptr ? inspector->drop_source()->GiveFeedback(kDropCopy) : -1;
            auto* m = new QMimeData;
            for (const auto& [name, bytes] : formats)
                m->setData(QString::fromStdString(format_mime_type(name)),
                           QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
            QDragEnterEvent over(at, Qt::CopyAction, m, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &over);
            QDropEvent drop(at, Qt::CopyAction, m, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &drop);
            accepted = over.isAccepted();
            delete m;
            return accepted ? kDropCopy : kDropNone;
        }
    } runner;
    runner.canvas = canvas;
    runner.at = p;
    runner.inspector = inspector;
    inspector->set_drag_runner(&runner);
    select_rows(*inspector, {1, 2, 3});
    QTest::keyPress(canvas, Qt::Key_3);
    inspector->begin_drag();
    QTest::keyRelease(canvas, Qt::Key_3);
    settle();
    inspector->set_drag_runner(nullptr);
    ASSERT_EQ(inspector->last_drag().size(), 1u);
    EXPECT_EQ(inspector->last_drag()[0].first, "QOR Level Inspector");
    EXPECT_TRUE(runner.accepted);
    EXPECT_EQ(runner.feedback, 104) << "the cursor of 3";
    std::vector<int> after = before;
    for (int f : {drop_frame, drop_frame + 3, drop_frame + 6}) after.push_back(f);
    EXPECT_EQ(level_key_frames(s), after);
    ASSERT_NE(s.find_key(drop_frame + 3), nullptr);
    EXPECT_EQ(w_->frame()->canvas_view()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/level-inspector-dropped.png"), true);
    choose(kUndo);
    EXPECT_EQ(level_key_frames(s), before) << "one step";
}

// Rename of the 2nd and 3rd drawings through the naming dialog: User Naming
// from 6 on 1's names them 6 and 7, drawings and keys, in one step.
TEST_F(LevelInspectorInProgram, RenameGoesThroughTheNamingDialogAsOneStep) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    select_rows(*inspector, {1, 2});
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&] {
        auto* setup = dynamic_cast<SetupNamesDialog*>(QApplication::activeModalWidget());
        if (setup == nullptr) return;
        setup->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/level-inspector-naming.png");
        setup->select_entry(1);
        QTimer::singleShot(0, [&] {
            auto* change = dynamic_cast<ChangeNameDialog*>(QApplication::activeModalWidget());
            if (change == nullptr) return;
            change->edit(ChangeNameDialog::kName)->setText("6");
            change->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/level-inspector-change_name.png");
            change->accept();
        });
        setup->user_naming();
        for (const QORString& e : setup->shown_entries()) shown.push_back(e.c_str());
        setup->accept();
    });
    QTest::mouseClick(inspector->frame()->bar()->button(MFCLevelInspectorBar::kRename), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown, (std::vector<std::string>{"(1)", "6", "7", "(13)"}));
    EXPECT_EQ(level_rows(*inspector),
              (std::vector<std::string>{"Ball 1", "Ball 6", "Ball 7", "Ball 13", "Ball 17", "Ball 21"}));
    EXPECT_TRUE(undo_names("kalinkpaint/UndoRenameDrawing"));
    KeyCell* key5 = track()->find_key(5);
    ASSERT_NE(key5, nullptr);
    EXPECT_STREQ(static_cast<DopingKeyCell*>(key5)->doping_data()->drawing_name().c_str(), "6") << "the key follows";
    choose(kUndo);
    EXPECT_EQ(level_rows(*inspector),
              level_sample_rows());
}

// Remove asks first, with Remove as the first choice: a dismissed question
// (the second answer) leaves the artwork; Remove deletes it from disk.
TEST_F(LevelInspectorInProgram, RemoveDeletesTheArtworkOnlyWhenAgreed) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    const std::filesystem::path folder(level_node_of(track())->level_path().c_str());
    auto members = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder / "Ball_6.drw")) {
            const std::string ext = e.path().extension().string();
            n += ext == ".lin" || ext == ".fil" || ext == ".gra";
        }
        return n;
    };
    const int before = members();
    ASSERT_GT(before, 0);
    select_rows(*inspector, {5});
    MFCLevelInspectorBar* bar = inspector->frame()->bar();
    ASSERT_TRUE(bar->button(MFCLevelInspectorBar::kRemove)->isEnabled());
    alerts.script = {0};
    QTest::mouseClick(bar->button(MFCLevelInspectorBar::kRemove), Qt::LeftButton);
    EXPECT_EQ(members(), before) << "dismissed";
    alerts.script = {1};
    alerts.texts.clear();
    QTest::mouseClick(bar->button(MFCLevelInspectorBar::kRemove), Qt::LeftButton);
    settle();
    ASSERT_FALSE(alerts.texts.empty());
    EXPECT_NE(alerts.texts[0].find(QORMessage("kalinkpaint/RemoveCapture", "1").text.c_str()), std::string::npos);
    EXPECT_EQ(members(), 0) << "removed from disk";
    EXPECT_EQ(level_rows(*inspector).size(), 6u);
}

// A pencil test: two levels placed right of the output node with their
// colours, a level named outside the test's folder refused, and the sound
// column at its start, one undo step in all.
TEST_F(LevelInspectorInProgram, APencilTestBringsItsLevelsAndSoundAsOneStep) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    const std::string dir = home.file("pt");
    for (const char* d : {"pt/lev1", "pt/lev2", "outside"}) std::filesystem::create_directories(home.file(d));
    home.write("pt/track.wav", wav_bytes(800));
    const std::string file = home.write(
        "pt/test.comp", level_pencil_bytes(3, "lev1 255 0 128 0\n../outside 1 2 3 0\nlev2 0 0 0 0\nx track.wav 12 0\n"));
    QORScene* scene = app->scene_window_set()->scene();
    CNodeGraph& graph = *scene->graph();
    const Vector2 origin = graph.output_node()->position();
    const std::vector<CNodeInkPaint*> old_levels = level_nodes(graph);
    const int columns = scene->xsheet()->track_count();
    dialogs.path = QString::fromStdString(file);
    alerts.texts.clear();
    choose(kPencilTestMenu);
    settle();
    const std::vector<CNodeInkPaint*> made = levels_added(graph, old_levels);
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find("../outside"), std::string::npos);
    // The refused record still counts: lev2 is the third record.
    EXPECT_DOUBLE_EQ(made[0]->position().x, origin.x);
    EXPECT_DOUBLE_EQ(made[1]->position().x, origin.x + 150);
    EXPECT_DOUBLE_EQ(made[0]->position().y, origin.y + 25);
    EXPECT_TRUE(made[0]->flags() & 4);
    auto* lev1 = dynamic_cast<DopingSubColumn*>(made[0]->get_sub_column(1));
    ASSERT_NE(lev1, nullptr);
    EXPECT_FLOAT_EQ(lev1->colour_value().red(), 1.0f);
    EXPECT_FLOAT_EQ(lev1->colour_value().green(), 0.0f);
    EXPECT_NEAR(lev1->colour_value().blue(), 0.50196, 1e-5);
    ASSERT_EQ(sound_columns(scene), 1);
    SoundSubColumn* sound = nullptr;
    for (SubColumn* s : scene->xsheet()->all_sub_columns())
        if (auto* t = dynamic_cast<SoundSubColumn*>(s)) sound = t;
    ASSERT_NE(sound, nullptr);
    EXPECT_DOUBLE_EQ(sound->offset_frames(), 12.0);
    EXPECT_STREQ(sound->parent()->name()->c_str(), "Sound");
    EXPECT_TRUE(undo_names("xsheet/UndoImportPTFile"));
    choose(kUndo);
    settle();
    EXPECT_EQ(level_nodes(graph).size(), old_levels.size());
    EXPECT_EQ(sound_columns(scene), 0);
    EXPECT_EQ(scene->xsheet()->track_count(), columns);
}

// A ".names" file: each row asks for a new level; a cancelled request skips
// its row (the next row's level still takes its own place), and the tokens
// key the drawings, "-1" and repeats starting nothing.
TEST_F(LevelInspectorInProgram, ANamesFileKeysTheLevelsItIsGiven) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    for (const char* d : {"names/a", "names/c"}) std::filesystem::create_directories(home.file(d));
    LevelListHooks hooks({home.file("names/a"), "", home.file("names/c")});
    LevelDialogHooks::install(&hooks);
    const std::string file = home.write("names/test.names", "0 rows:3 cols:4\nA A -1 B\n1 2 3 4\n7 7 ../x 8\n");
    CNodeGraph& graph = *app->scene_window_set()->scene()->graph();
    const Vector2 origin = graph.output_node()->position();
    const std::vector<CNodeInkPaint*> old_levels = level_nodes(graph);
    dialogs.path = QString::fromStdString(file);
    choose(kPencilTestMenu);
    settle();
    const std::vector<CNodeInkPaint*> made = levels_added(graph, old_levels);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(hooks.modes, (std::vector<int>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(made[1]->position().x, origin.x + 150);
    auto names_of = [](CNodeInkPaint* n) {
        std::vector<std::string> out;
        auto* t = dynamic_cast<DopingSubColumn*>(n->get_sub_column(1));
        for (KeyCell* k = t != nullptr ? t->first_key_cell() : nullptr; k != nullptr; k = k->next_key())
            out.push_back(std::to_string(k->frame()) + ":" + static_cast<DopingKeyCell*>(k)->doping_data()->drawing_name().c_str());
        return out;
    };
    EXPECT_EQ(names_of(made[0]), (std::vector<std::string>{"1:A", "4:B"}));
    EXPECT_EQ(names_of(made[1]), (std::vector<std::string>{"1:7", "4:8"})) << "an unsafe name makes no key";
    EXPECT_TRUE(undo_names("xsheet/UndoImportPTFile"));
    choose(kUndo);
    EXPECT_EQ(level_nodes(graph).size(), old_levels.size());
}

// A key naming a drawing the level lacks adds its entry without an icon, in
// natural order; a refresh that finds the same rows leaves the list alone.
TEST_F(LevelInspectorInProgram, MissingDrawingsAreListedAndAnUnchangedRefreshKeepsTheList) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    int resets = 0;
    QObject::connect(&inspector->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    inspector->refresh();
    EXPECT_EQ(resets, 0) << "unchanged";
    KeyCell* key = track()->make_key_at(2);
    ASSERT_NE(key, nullptr);
    static_cast<DopingKeyCell*>(key)->doping_data()->set_drawing_name(QORString("5a"));
    inspector->refresh();
    EXPECT_GT(resets, 0);
    EXPECT_EQ(level_rows(*inspector),
              (std::vector<std::string>{"Ball 1", "Ball 5", "Ball 5a", "Ball 9", "Ball 13", "Ball 17", "Ball 21"}));
    EXPECT_EQ(inspector->model().rows()[2].state, -1);
    // Remove waits for a first selected item that has a drawing.
    select_rows(*inspector, {2, 3});
    EXPECT_FALSE(inspector->frame()->bar()->button(MFCLevelInspectorBar::kRemove)->isEnabled());
}

// Match renames the selected drawings after the frame of their first
// exposure, unless a frame number is the name of another drawing.
TEST_F(LevelInspectorInProgram, MatchRenamesAfterTheFirstExposure) {
    struct Case {
        const char* what;
        int key_frame;        // the key whose drawing is renamed first
        const char* shown;    // the drawing that key shows now
        int row;              // the row selected
        std::vector<std::string> rows;
        bool refused;
    } cases[] = {
        {"5 first shown at 6 becomes 6", 5, "5", 1, {"Ball 1", "Ball 6", "Ball 9", "Ball 13", "Ball 17", "Ball 21"}, false},
        {"13 first shown at 9 would be 9", 9, "13", 3, {"Ball 1", "Ball 5", "Ball 9", "Ball 13", "Ball 17", "Ball 21"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelInspector_WIN32* inspector = open_inspector();
        ASSERT_NE(inspector, nullptr);
        DopingSubColumn& s = *track();
        KeyCell* key = s.find_key(c.key_frame);
        ASSERT_NE(key, nullptr);
        if (std::string(c.shown) == "5") {
            s.move_key(key, 6);
        } else {
            static_cast<DopingKeyCell*>(key)->doping_data()->set_drawing_name(QORString(c.shown));
            s.find_all_drawings();
        }
        inspector->refresh();
        select_rows(*inspector, {c.row});
        alerts.texts.clear();
        QTest::mouseClick(inspector->frame()->bar()->button(MFCLevelInspectorBar::kMatch), Qt::LeftButton);
        settle();
        EXPECT_EQ(level_rows(*inspector), c.rows);
        EXPECT_EQ(alerts.texts.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(alerts.texts[0], QORMessage("kalinkpaint/CouldNotRename").text.c_str());
        }
        EXPECT_EQ(undo_names("kalinkpaint/UndoRenameDrawing"), !c.refused);
        TearDown();
        SetUp();
    }
}

// A rename reaches the drawings on disk when the scene is saved: the scene
// read again lists the new name.
TEST_F(LevelInspectorInProgram, ARenameIsStoredWithTheScene) {
    const std::string path = sample_copy();
    LevelInspector_WIN32* inspector = open_inspector_at(path);
    ASSERT_NE(inspector, nullptr);
    DopingSubColumn& s = *track();
    s.move_key(s.find_key(5), 6);
    inspector->refresh();
    select_rows(*inspector, {1});
    QTest::mouseClick(inspector->frame()->bar()->button(MFCLevelInspectorBar::kMatch), Qt::LeftButton);
    settle();
    ASSERT_EQ(level_rows(*inspector)[1], "Ball 6");
    choose(57603);  // File > Save
    ASSERT_TRUE(app->close_current_scene());
    settle();
    LevelInspector_WIN32* again = open_inspector_at(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(level_rows(*again),
              (std::vector<std::string>{"Ball 1", "Ball 6", "Ball 9", "Ball 13", "Ball 17", "Ball 21"}));
}

// A drawing of a pencil-test level carrying "PT_Blanks" = 3 leaves the three
// frames before its key blank: the key before it is shortened.
TEST_F(LevelInspectorInProgram, PencilTestBlanksShortenTheKeyBefore) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    const std::filesystem::path level(level_node_of(track())->level_path().c_str());
    QORFileReference second(QORString((level / "Ball_2.drw").string().c_str()), 0, false);
    ASSERT_EQ(store_text_attribute(second, QORString("PT_Blanks"), QORString("3")), 0);
    const std::string file = home.write("pt.comp", "");
    std::filesystem::rename(file, level.parent_path() / "pt.comp");
    {
        std::ofstream out(level.parent_path() / "pt.comp", std::ios::binary);
        out << level_pencil_bytes(1, level.filename().string() + " 0 0 0 0\n");
    }
    CNodeGraph& graph = *app->scene_window_set()->scene()->graph();
    const std::vector<CNodeInkPaint*> old_levels = level_nodes(graph);
    dialogs.path = QString::fromStdString((level.parent_path() / "pt.comp").string());
    choose(kPencilTestMenu);
    settle();
    const std::vector<CNodeInkPaint*> added = levels_added(graph, old_levels);
    ASSERT_EQ(added.size(), 1u);
    CNodeInkPaint* made = added[0];
    auto* t = dynamic_cast<DopingSubColumn*>(made->get_sub_column(1));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->drawing_at(1), -1);
    for (int f = 2; f <= 4; ++f) EXPECT_EQ(t->drawing_at(f), -1) << "frame " << f;
    EXPECT_NE(t->drawing_at(5), -1);
    EXPECT_NE(t->drawing_at(6), -1) << "the other keys keep their length";
}

// A member that cannot be removed is reported; the rest goes.
TEST_F(LevelInspectorInProgram, RemoveReportsAMemberLeftOnDisk) {
    LevelInspector_WIN32* inspector = open_inspector();
    ASSERT_NE(inspector, nullptr);
    const std::filesystem::path drawing =
        std::filesystem::path(level_node_of(track())->level_path().c_str()) / "Ball_5.drw";
    std::filesystem::remove_all(drawing / "draw.rgi");
    std::filesystem::create_directories(drawing / "draw.rgi" / "kept");
    select_rows(*inspector, {4});
    alerts.script = {1};
    alerts.texts.clear();
    QTest::mouseClick(inspector->frame()->bar()->button(MFCLevelInspectorBar::kRemove), Qt::LeftButton);
    settle();
    ASSERT_EQ(alerts.texts.size(), 2u);
    EXPECT_EQ(alerts.texts[1], QORMessage("kalinkpaint/RemoveFailed", "17").text.c_str());
    EXPECT_FALSE(std::filesystem::exists(drawing / "draw.lin"));
}
