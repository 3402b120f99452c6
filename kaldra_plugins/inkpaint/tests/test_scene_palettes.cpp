// Scenes and their palette repositories: one per scene for its life, and
// saving the scene writes the palettes it changed or keeps them unsaved.
#include <gtest/gtest.h>

#include <fstream>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "QORMessage.h"
#include "InkPaintPlugin.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteRepoRegistry.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "TempFolder.h"
#include "TemplatePaletteList.h"
#include "RecordingAlerts.h"

namespace {

// The texts of the alerts shown.

TEST(ScenePalettes, EachSceneHasItsRepositoryForItsLife) {
    ink_paint_plugin_start_up();
    // Keeps only the address, because the scene itself ends with the inner block.
    const QORObject* gone = nullptr;
    {
        QORScene scene;
        gone = &scene;
        EXPECT_NE(PaletteRepoRegistry::instance().find(&scene), nullptr);
    }
    // The scene no longer exists here, so the address serves purely as a lookup key.
    EXPECT_EQ(PaletteRepoRegistry::instance().find(gone), nullptr);
}

TEST(ScenePalettes, SavingTheSceneWritesItsChangedPalettes) {
    ink_paint_plugin_start_up();
    TempFolder tmp;
    PalTemplate t;
    PalPalette source(nullptr, &t);
    struct Case {
        const char* what;
        bool blocked;  // the model folder is a file: nothing can be written there
    } cases[] = {{"writable model", false}, {"model that is a file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case brings its own repository, so palettes and unsaved marks of
        // the first case cannot reach the second.
        QORScene scene;
        KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(&scene);
        ASSERT_NE(repo, nullptr);
        const std::string model = tmp.path + (c.blocked ? "/Blocked.crm" : "/Day.crm");
        if (c.blocked) {
            // With an ordinary file under the model's name, a path such as Blocked.crm/x.pal
            // cannot be created, because its parent is not a folder.
            tmp.write("Blocked.crm", "kept");
        } else {
            make_directory(QORString(model.c_str()), 0755);
        }
        const QORString key(model.c_str());
        repo->add_model(key);
        repo->set_model_reference(key, new QORFileReference(key));
        PalPalette* made = nullptr;
        if (c.blocked) {
            // This palette is assembled in memory, given a path below the blocking file and marked
            // dirty, so that the save has a change it must try to write and cannot.
            made = new PalPalette(source, true);
            made->set_file(QORFileReference(QORString((model + "/x.pal").c_str())));
            made->set_dirty(true);
            repo->add_palette(key, made);
            repo->models_changed(key);
        } else {
            ASSERT_EQ(repo->new_palette(key, source), 0);
        }
        RecordingAlerts alerts;
        // Declared after the recorder, so it is destroyed first and the handler in use never
        // outlives the object it points to.
        ScopedAlertHandler use(&alerts);
        const std::string folder = tmp.path + "/a" + (c.blocked ? "b" : "") + ".scene";
        // The save succeeds in both cases: a palette that cannot be written is reported through an
        // alert and does not fail the scene.
        EXPECT_TRUE(scene.store(QORString(folder.c_str())));
        // The failure is told in the plug-in's own words, naming the scene.
        if (c.blocked) {
            ASSERT_EQ(alerts.texts.size(), 1u);
            EXPECT_EQ(alerts.texts[0], "Some palettes of the scene " + folder +
                                           " could not be written; they are kept as unsaved changes.");
        } else {
            EXPECT_TRUE(alerts.texts.empty());
        }
        EXPECT_EQ(file_exists(QORString((model + "/New-1.pal").c_str())), !c.blocked);
        EXPECT_EQ(PaletteRepoRegistry::instance().has_unstored_changes(&scene), c.blocked);
        // After a failed palette write the scene still counts as modified, although its own store
        // returned true; otherwise the kept changes could be lost unnoticed.
        EXPECT_EQ(scene.is_modified(), c.blocked);
        if (!c.blocked) release_palette(QORFileReference(QORString((model + "/New-1.pal").c_str())));
        repo->close_windows(key);
        // Null in the writable case, where deleting does nothing. In the blocked case the test
        // frees the palette itself, after the model's windows are closed.
        delete made;
    }
}

}  // namespace
