// The ink-and-paint interface half at the program's start-up: what it has
// registered by the time the sample opens, the level check it offers when a
// scene is read under the two settings of the home folder's settings file, a
// second start-up in the same process, and a palette file imported over the
// sample's palette from the "&Palette" menu.
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "ColumnView.h"
#include "DWNodeEditorRegistry.h"
#include "DopingColumnViews.h"
#include "DopingSubColumn.h"
#include "InkPaintUIPlugin.h"
#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "LevelDialogHooks.h"
#include "LevelDialogs.h"
#include "PalArrangeMap.h"
#include "PalLColSet.h"
#include "PalPalette.h"
#include "PaletteColumnServices.h"
#include "PaletteControllers.h"
#include "PaletteEditLink.h"
#include "PaletteRepoRegistry.h"
#include "PaletteSubColumn.h"
#include "PaletteWindow.h"
#include "ProgramSession.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "ChangeManager.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "SubColumnView.h"
#include "Vector.h"
#include "VisualAttribute.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kUiplugLevelInspector = 51110, kUiplugPaletteImport = 51049;

CNodeInkPaint* uiplug_level(QORScene& scene) {
    for (QORLinkOb* l = scene.graph()->nodes().head(); l != nullptr; l = l->next())
        if (auto* level = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()))) return level;
    return nullptr;
}

// Writes the home folder's settings file and makes the table read it anew;
// the table is forgotten again when the guard goes, with the folder.
class UiplugSettingsFile {
public:
    explicit UiplugSettingsFile(const std::vector<std::string>& lines) {
        const std::filesystem::path file(defaults_file_path().c_str());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file);
        for (const std::string& l : lines) out << l << "\n";
        out.close();
        defaults_reset();
    }
    ~UiplugSettingsFile() {
        std::remove(defaults_file_path().c_str());
        defaults_reset();
    }
    UiplugSettingsFile(const UiplugSettingsFile&) = delete;
    UiplugSettingsFile& operator=(const UiplugSettingsFile&) = delete;
};

}  // namespace

class InkPaintUIPluginProgram : public ProgramSession {
protected:
    QORScene* scene() const { return app->scene_window_set()->scene(); }
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    // The sample saved twice with the key of drawing 5 gone, so that its level
    // has a drawing no key shows; the scene without drawing columns saved too.
    void save_level_scenes() {
        ASSERT_NE(open_sample_sheet(), nullptr);
        DopingSubColumn* track = first_drawing_track(*scene());
        ASSERT_NE(track, nullptr);
        SubColumnView::view_of(track)->delete_key(5);
        scene()->xsheet()->commit_changes(QORMessage("xsheet/UndoDeleteKeys"));
        short_keys = keys_of(*track);
        ASSERT_TRUE(scene()->store(QORString(home.file("short.scene").c_str())));
        ASSERT_TRUE(app->new_scene());
        settle();
        ASSERT_EQ(first_drawing_track(*scene()), nullptr);
        ASSERT_TRUE(scene()->store(QORString(home.file("plain.scene").c_str())));
    }
    // The window of the painted level's first palette, opened from a key of
    // its palette column as the key page's "Edit..." does; null when it fails.
    PaletteWindow* open_first_palette() {
        CNodeInkPaint* level = uiplug_level(*scene());
        auto* palettes = level != nullptr ? dynamic_cast<PaletteSubColumn*>(level->get_sub_column(2)) : nullptr;
        KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(scene());
        if (palettes == nullptr || repo == nullptr) return nullptr;
        if (palettes->first_key_cell() == nullptr && !SubColumnView::view_of(palettes)->create_key(1, Vector2()))
            return nullptr;
        repo->open_window(palettes->model_key(0), 0, palettes->first_key_cell());
        update();
        return PaletteWindow::current();
    }
    static std::string keys_of(const SubColumn& column) {
        std::string out;
        for (KeyCell* k : column.list_key_cells()) out += std::to_string(k->frame()) + " ";
        return out;
    }
    std::string short_keys;
};

TEST_F(InkPaintUIPluginProgram, StartUpRegistersTheLevelsInterface) {
    EXPECT_EQ(LevelDialogHooks::installed(), &ProgramLevelDialogs::instance());
    EXPECT_EQ(ColumnUIServices::installed(), &PaletteColumnServices::instance());
    EXPECT_NE(DWNodeEditorRegistry::instance().factory_of("CNodeInkPaint"), nullptr);

    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    // The drawing column shows in its own view, with its inspector page.
    DopingSubColumn* track = first_drawing_track(*scene());
    ASSERT_NE(track, nullptr);
    auto* view = dynamic_cast<DopingSubColumnView*>(SubColumnView::view_of(track));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->inq_column_ui(), nullptr);
    ASSERT_NE(view->find_cell_view(track->first_key_cell()->frame()), nullptr);
    EXPECT_NE(dynamic_cast<DopingKeyCellView*>(view->find_cell_view(track->first_key_cell()->frame())), nullptr);

    // The level inspector's item, and the palette commands on the window of
    // the level's first palette.
    EXPECT_EQ(menu_item(kUiplugLevelInspector)[0], '+');
    ASSERT_NE(open_first_palette(), nullptr);
    for (int id : {51043, 51044, 51045, 51046, 51048, 51049}) EXPECT_EQ(menu_item(id)[0], '+') << id;
}

TEST_F(InkPaintUIPluginProgram, LevelsAreCheckedOnReadAsTheHomeSettingsSay) {
    save_level_scenes();
    const std::string question = QORMessage("kalinkpaint/CheckQuestion").text.c_str();
    const std::string more = QORMessage("kalinkpaint/MoreDrawingsThanKeys", MessageText("Ball")).text.c_str();
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::deque<int> script;
        const char* scene;
        std::vector<std::string> asked;
    } cases[] = {
        {"neither set", {}, {}, "short.scene", {}},
        {"both false", {"*.AlwaysCheckLevelsOnLoad = 0", "*.AskToCheckLevelsOnLoad = 0"}, {}, "short.scene", {}},
        {"unreadable values are false", {"*.AlwaysCheckLevelsOnLoad = ?", "*.AskToCheckLevelsOnLoad = maybe"}, {},
         "short.scene", {}},
        {"asked, no", {"*.AskToCheckLevelsOnLoad = 1"}, {0}, "short.scene", {question}},
        {"asked, yes then not reloaded", {"*.AskToCheckLevelsOnLoad = 1"}, {1, 0}, "short.scene", {question, more}},
        {"asked without drawing columns", {"*.AskToCheckLevelsOnLoad = 1"}, {}, "plain.scene", {}},
        {"always, not asked", {"*.AlwaysCheckLevelsOnLoad = 1", "*.AskToCheckLevelsOnLoad = 0"}, {0}, "short.scene",
         {more}},
        {"always whatever ask says", {"*.AlwaysCheckLevelsOnLoad = yes", "*.AskToCheckLevelsOnLoad = 1"}, {0},
         "short.scene", {more}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiplugSettingsFile settings(c.settings);
        alerts.texts.clear();
        alerts.script = c.script;
        ASSERT_TRUE(open(home.file(c.scene)));
        settle();
        EXPECT_EQ(alerts.texts, c.asked);
        if (DopingSubColumn* read = first_drawing_track(*scene())) {
            EXPECT_EQ(keys_of(*read), short_keys) << "no answer reloads the column";
        }
    }
}

TEST_F(InkPaintUIPluginProgram, ASecondStartUpRegistersTheNodeFactoriesOnce) {
    save_level_scenes();
    DWNodeEditorFactory* editor = DWNodeEditorRegistry::instance().factory_of("CNodeInkPaint");
    ASSERT_NE(editor, nullptr);
    { InkPaintUIPlugin again(*app); }
    EXPECT_EQ(DWNodeEditorRegistry::instance().factory_of("CNodeInkPaint"), editor);
    // The level check is still offered once for each scene read.
    UiplugSettingsFile settings({"*.AskToCheckLevelsOnLoad = 1"});
    alerts.texts.clear();
    alerts.script = {0, 0};
    ASSERT_TRUE(open(home.file("short.scene")));
    settle();
    EXPECT_EQ(alerts.texts, std::vector<std::string>{QORMessage("kalinkpaint/CheckQuestion").text.c_str()});
    // The commands still reach this run's application.
    EXPECT_EQ(menu_item(kUiplugLevelInspector)[0], '+');
}

namespace {

// Red, green and blue of a palette slot, in eighths, for comparing.
std::string uiplug_rgb(const PalPalette& p, int slot) {
    const QORColour c = p.inq_attribute(slot).inq_colour();
    return std::to_string(std::lround(c.red() * 8)) + "," + std::to_string(std::lround(c.green() * 8)) + "," +
           std::to_string(std::lround(c.blue() * 8));
}

}  // namespace

TEST_F(InkPaintUIPluginProgram, AnImportedPaletteFileSetsTheNamedColoursInOneStep) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    PaletteWindow* window = open_first_palette();
    ASSERT_NE(window, nullptr);
    PalPalette* target = window->controller().shown_palette();
    ASSERT_NE(target, nullptr);
    ASSERT_GE(target->inq_count(), 2);
    int slot = -1;
    const PalLColSet used = target->inq_used_indices();
    for (PalLColSetIterator it(used); it.valid() && slot < 0; it.next())
        if (target->inq_attribute(it.index()).data().inq_colour_data() != nullptr) slot = it.index();
    ASSERT_GE(slot, 0) << "the palette has a plain colour";
    const std::string before = uiplug_rgb(*target, slot);

    // The same palette with that colour changed, in a copy of its colour
    // model's folder, whose files name the slots.
    PalPalette changed(*target, false);
    const QORColour was = target->inq_attribute(slot).inq_colour();
    changed.set_attribute_raw(slot, VisualAttribute(QORColour(1.0 - was.red(), 0.25, 1.0 - was.blue())));
    ASSERT_NE(target->file(), nullptr);
    const std::filesystem::path model_folder(target->file()->local_path().dir_with_separator().c_str());
    const std::filesystem::path copied(home.file("OtherModel"));
    std::filesystem::create_directories(copied);
    for (const char* leaf : {"ref_mod.nam", "palmap.arr"})
        std::filesystem::copy_file(model_folder / leaf, copied / leaf);
    const std::string imported = (copied / "Imported.pal").string();
    ASSERT_EQ(save_palette(changed, QORString(imported.c_str())), 0);
    const std::string wanted = uiplug_rgb(changed, slot);
    ASSERT_NE(wanted, before);
    const std::string broken = home.file("Broken.pal");
    std::ofstream(broken) << "not a palette";
    // The same palette again where the model's grid places none of its slots.
    const std::filesystem::path unplaced(home.file("UnplacedModel"));
    std::filesystem::create_directories(unplaced);
    std::filesystem::copy_file(model_folder / "ref_mod.nam", unplaced / "ref_mod.nam");
    ASSERT_EQ(save_arrange_map(PalArrangeMap(4), QORString((unplaced / "palmap.arr").string().c_str())), 0);
    const std::string ungridded = (unplaced / "Ungridded.pal").string();
    ASSERT_EQ(save_palette(changed, QORString(ungridded.c_str())), 0);

    struct Case {
        const char* what;
        std::string file;
        std::string colour;  // after the import
        bool step;           // one step to undo
        std::vector<std::string> alerted;
    } cases[] = {
        {"a differing colour by name", imported, wanted, true, {}},
        {"a file that is no palette", broken, before, false,
         {QORMessage("kalinkpaint/CantImportPalette", MessageText(broken.c_str())).text.c_str()}},
        {"a palette whose grid places nothing", ungridded, before, false,
         {QORMessage("kalinkpaint/NothingToImport", MessageText(ungridded.c_str())).text.c_str()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.texts.clear();
        alerts.script = {1};
        dialogs.path = QString::fromStdString(c.file);
        const bool could_undo = SceneController::app_change_manager().can_undo(nullptr);
        choose(kUiplugPaletteImport);
        update();
        EXPECT_EQ(uiplug_rgb(*target, slot), c.colour);
        EXPECT_EQ(alerts.texts, c.alerted);
        // The sheet's step replays the palette's own, named for the import.
        const bool stepped = undo_names("kalinkpaint/UndoEditPalette");
        EXPECT_EQ(stepped, c.step);
        QORMessage own(nullptr);
        EXPECT_EQ(palette_history(*target).can_undo(&own) && own.text.c_str() != nullptr &&
                      std::string(own.text.c_str()).find(QORMessage("kalinkpaint/UndoImportPalette").text.c_str()) !=
                          std::string::npos,
                  c.step)
            << (own.text.c_str() != nullptr ? own.text.c_str() : "");
        if (!c.step) {
            EXPECT_EQ(SceneController::app_change_manager().can_undo(nullptr), could_undo) << "no step is made";
        }
        // Only the import's own step is undone here.
        if (!stepped) continue;
        choose(kUndo);
        update();
        EXPECT_EQ(uiplug_rgb(*target, slot), before) << "one undo puts the colour back";
        choose(kRedo);
        update();
        EXPECT_EQ(uiplug_rgb(*target, slot), wanted);
        choose(kUndo);
        update();
    }
    dialogs.path.clear();
}

TEST_F(InkPaintUIPluginProgram, APaletteWindowClosedByUndoLeavesNoCurrentWindowToImportInto) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    ASSERT_NE(open_first_palette(), nullptr);
    ASSERT_TRUE(undo_names("xsheet/UndoCreateKey"));
    // Undoing the key the window was opened for lets the palette go, and its window with it.
    choose(kUndo);
    update();
    EXPECT_EQ(PaletteWindow::current(), nullptr);
    alerts.texts.clear();
    dialogs.path = QString::fromStdString(home.file("Unused.pal"));
    dialogs.runs = 0;
    choose(kUiplugPaletteImport);
    update();
    EXPECT_EQ(dialogs.runs, 0) << "no window to import into: no file is asked for";
    dialogs.path.clear();
}
