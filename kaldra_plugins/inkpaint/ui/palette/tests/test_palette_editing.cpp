// Palette deletion from a scene (the model's first palette refused, a
// secondary one deleted and undone), the level request's hand-out of chosen
// levels, and the registration move of a drawing, with a render reading the
// drawing's alignment on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "EvaluationLock.h"
#include "KaldraPaletteRepo.h"
#include "LevelDialogs.h"
#include "LockedDrawing.h"
#include "PalPalette.h"
#include "PaintedLevel.h"
#include "PaletteEditing.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "RegistrationEditor.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TemplatePaletteList.h"
#include "XSheet.h"

namespace {

// A model folder on disk with its palette "Day" (primary), entered in a
// repository, and a sheet whose edits go to a history of their own.
struct PaletteScene {
    // The model file must be on disk before its reference is made, and the reference must be set
    // before model() is used to read the "Palettes" list. Failures are only noted with EXPECT,
    // because GoogleTest's fatal assertions cannot be used in a constructor.
    PaletteScene() {
        model_path = tmp.path + "/Day.crm";
        std::string error;
        EXPECT_TRUE(write_colour_model(model_path, "Day", {QORColour(1, 0, 0), QORColour(0, 1, 0)}, error)) << error;
        key = QORString(model_path.c_str());
        repo.add_model(key);
        repo.set_model_reference(key, new QORFileReference(key));
        std::unique_ptr<QORFileReferenceList> refs(model().referrers("Palettes"));
        TemplatePaletteList* list = make_palette_list(refs.get(), 0, QORString("Day"), nullptr, nullptr, nullptr, nullptr, 0);
        for (PalPalette* p : list->palettes()) repo.add_palette(key, p);
        delete list;  // its uses stay with the repository's entries
        // From here the sheet's edits reach the history through the recorder, which is what the
        // tests' can_undo, undo and redo act on.
        sheet.set_recorder(&recorder);
    }
    QORFileReference& model() { return *repo.model_reference(key); }
    // The number of files the model lists under the relation. The list is handed to the caller,
    // who frees it here; a null list counts as 0.
    int listed(const char* relation) {
        std::unique_ptr<QORFileReferenceList> l(model().referrers(relation));
        return l != nullptr ? l->count() : 0;
    }

    // Declaration order matters: the folder is made first and removed last, and the recorder takes
    // a reference to the history, so the history must be declared before it. The sheet comes last
    // and so is destroyed while its recorder still exists.
    TempFolder tmp;
    std::string model_path;
    QORString key;
    KaldraPaletteRepo repo;
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    XSheet sheet;
};

// The paths come out in the list's own order, so comparing two results checks order as well as
// content.
std::vector<std::string> referrer_paths(QORFileReference& model, const char* relation) {
    std::vector<std::string> out;
    std::unique_ptr<QORFileReferenceList> l(model.referrers(relation));
    for (FileRefDictIter it(l.get()); it.more(); it.next()) out.push_back(it.value()->universal_path().c_str());
    return out;
}

}  // namespace

TEST(PaletteDeletion, TheModelsFirstPaletteIsRefusedAndKeepsItsFile) {
    PaletteScene s;
    ASSERT_EQ(s.repo.palette_count(s.key), 1);
    PalPalette* first = s.repo.palette_at(s.key, 0);
    ASSERT_NE(first, nullptr);
    // Taken before the attempt, so the later check shows that the refusal left the model's list
    // untouched and not merely non-empty.
    const int listed = s.listed("Palettes");
    ASSERT_EQ(listed, 1);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    EXPECT_FALSE(delete_scene_palette(&s.repo, s.key, first, &s.model(), &s.sheet));
    ASSERT_EQ(alerts.texts.size(), 1u);
    // The expected text is built from the same message key and the palette's name, so the check
    // does not depend on the wording of the message.
    EXPECT_EQ(alerts.texts[0], QORMessage("kalinkpaint/CantDeleteFirstPalette", MessageText(first->name())).text.c_str());
    EXPECT_EQ(s.listed("Palettes"), listed) << "the model still lists the palette the scene keeps";
    EXPECT_EQ(s.repo.palette_count(s.key), 1);
    EXPECT_FALSE(s.history.can_undo());
}

TEST(PaletteDeletion, ASecondaryPaletteGoesInOneStepAndUndoRestoresItsListExactly) {
    PaletteScene s;
    PalPalette* first = s.repo.palette_at(s.key, 0);
    // Creating a palette lists its file with the model under "SecondaryPalettes"; the repository
    // learns of it only through add_palette below. Both steps are needed before the scene can
    // delete it.
    PalPalette* night = create_palette(s.model(), QORString("Night"), *first, true);
    PalPalette* dusk = create_palette(s.model(), QORString("Dusk"), *first, true);
    ASSERT_TRUE(night != nullptr && dusk != nullptr);
    s.repo.add_palette(s.key, night);
    s.repo.add_palette(s.key, dusk);
    const std::vector<std::string> secondary = referrer_paths(s.model(), "SecondaryPalettes");
    ASSERT_EQ(secondary.size(), 2u);

    ASSERT_TRUE(delete_scene_palette(&s.repo, s.key, night, &s.model(), &s.sheet));
    EXPECT_EQ(s.repo.palette_count(s.key), 2);
    // The folder held Day, Night, Dusk at 0, 1, 2; with Night gone, Dusk moves from 2 to 1.
    EXPECT_EQ(s.repo.palette_at(s.key, 1), dusk);
    EXPECT_EQ(s.listed("SecondaryPalettes"), 1);
    EXPECT_EQ(s.listed("Palettes"), 1) << "the primary list is left alone";
    QORMessage name("");
    // can_undo also fills in the step's name. The check looks for the delete message inside it, so
    // other text around it is accepted.
    ASSERT_TRUE(s.history.can_undo(&name));
    EXPECT_NE(std::string(name.text.c_str()).find(QORMessage("kalinkpaint/UndoDeletePalette").text.c_str()),
              std::string::npos);

    s.history.undo();
    EXPECT_EQ(referrer_paths(s.model(), "SecondaryPalettes"), secondary) << "the keyed list as it was";
    ASSERT_EQ(s.repo.palette_count(s.key), 3);
    // The two lists are restored differently: the model's file list returns to its former order,
    // while the repository now reads Day, Dusk, Night. The same palette object comes back, as the
    // pointer comparison requires.
    EXPECT_EQ(s.repo.palette_at(s.key, 2), night) << "back at the end of the folder";
    s.history.redo();
    EXPECT_EQ(s.repo.palette_count(s.key), 2);
    EXPECT_EQ(s.listed("SecondaryPalettes"), 1);
}

namespace {

// Answers the level requesters from a script and counts what was asked.
struct ScriptedLevels : LevelFolderChooser {
    std::vector<QORString> chosen;
    QORString new_path;
    // Null stands for a cancelled name dialog.
    std::unique_ptr<QORString> name;
    QORString proposed;
    int lists = 0, names = 0;
    std::vector<QORString> choose_levels() override {
        ++lists;
        return chosen;
    }
    QORString choose_new_level() override { return new_path; }
    std::unique_ptr<QORString> ask_level_name(const QORString& proposal) override {
        ++names;
        proposed = proposal;
        // Hands out a copy, so the script keeps its answer for a further call.
        return name != nullptr ? std::make_unique<QORString>(*name) : nullptr;
    }
};

// Installs the chooser for a scope. Declare it after the chooser it is given, so that it is
// uninstalled before that object is destroyed.
struct ChooserInstalled {
    explicit ChooserInstalled(LevelFolderChooser* c) { set_level_folder_chooser(c); }
    ~ChooserInstalled() { set_level_folder_chooser(nullptr); }
};

}  // namespace

TEST(LevelRequests, ThreeImportedLevelsComeOutOverThreeCallsFromOneDialog) {
    TempFolder tmp;
    ScopedDefault skip(QORString("*.SkipLoadChecks"), QORString("1"));
    ScriptedLevels script;
    for (const char* leaf : {"a.lvl", "b.lvl", "c.lvl"}) {
        // Plain empty folders serve as the levels; nothing is written into them.
        std::filesystem::create_directories(tmp.path + "/" + leaf);
        script.chosen.push_back(QORString((tmp.path + "/" + leaf).c_str()));
    }
    ChooserInstalled installed(&script);
    ProgramLevelDialogs dialogs;
    std::vector<bool> more;
    std::vector<std::string> paths;
    // The first call opens the dialog and takes one of three levels, leaving two, so it reports
    // further levels; the second leaves one and reports the same; the third leaves none and
    // reports false.
    for (int call = 0; call < 3; ++call) {
        QORFileReference* folder = nullptr;
        QORString path;
        bool further = false;
        EXPECT_TRUE(dialogs.choose_level(folder, path, further, 0)) << call;
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->local_path(), path);
        // The folder reference belongs to the caller after each call.
        delete folder;
        more.push_back(further);
        paths.push_back(path.c_str());
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(paths[2], script.chosen[2].c_str());
    EXPECT_EQ(script.lists, 1) << "the second and third calls show no dialog";
}

TEST(LevelRequests, ANewLevelProposesItsInitialAndKeepsSevenLetters) {
    TempFolder tmp;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    ScriptedLevels script;
    ChooserInstalled installed(&script);
    LevelRequest request;

    // The leaf "b12" gives the proposal "B", its first letter in upper case. The ten letters
    // answered are then cut to the first seven, "ABCDEFG".
    script.new_path = QORString((tmp.path + "/b12").c_str());
    script.name = std::make_unique<QORString>("ABCDEFGHIJ");
    ASSERT_TRUE(request.new_level());
    EXPECT_STREQ(script.proposed.c_str(), "B");
    EXPECT_STREQ(QORFileReference(script.new_path).lookup_attribute("Name").c_str(), "ABCDEFG");
    // Takes the one level made, which is why remaining() is 0 at the end.
    EXPECT_STREQ(request.next_path().c_str(), script.new_path.c_str());

    // A cancelled name, and a folder that exists, give no level.
    script.new_path = QORString((tmp.path + "/c1").c_str());
    // With no name set, the script answers null, as a cancelled dialog does.
    script.name.reset();
    EXPECT_FALSE(request.new_level());
    script.new_path = QORString(tmp.path.c_str());
    // Counted after the cancelled request, which did ask, so only the existing folder's request is
    // measured.
    const int asked = script.names;
    EXPECT_FALSE(request.new_level());
    EXPECT_EQ(script.names, asked) << "no name is asked for an existing folder";
    // One alert over all three requests.
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(request.remaining(), 0);
}

namespace {

// A painted level of one drawing on disk, its drawing registered with the provider.
struct OneDrawing {
    // Writes a model and a level with one 8 x 8 drawing: 64 line values and 64 region values, each
    // region value being 1 and so picking the second entry of region_codes.
    OneDrawing() {
        std::string error;
        const std::string model = tmp.path + "/M.crm", level = tmp.path + "/L.lvl";
        EXPECT_TRUE(write_colour_model(model, "M", {QORColour(1, 0, 0)}, error)) << error;
        EXPECT_TRUE(write_painted_level(level, "L", model, {1}, [](int) {
            PaintedPicture p;
            p.width = p.height = 8;
            p.line.assign(64, 255);
            p.region.assign(64, 1);
            p.region_codes = {0, painted_code(1)};
            p.ink_code = painted_code(1);
            return p;
        }, 60, 10, 20, error)) << error;
        // The level writer picks the drawing's file name, so it is found by its extension; with
        // one drawing there is one match.
        for (const auto& e : std::filesystem::directory_iterator(level))
            if (e.path().extension() == ".drw") path = QORString(e.path().c_str());
        id = drawing_id_for_path(path, 0);
    }
    ~OneDrawing() {
        // A negative id means that no drawing was registered, so there is nothing to release.
        if (id >= 0) release_drawing_path(path);
    }
    // Reads the position under the drawing's lock and returns a copy, so the result stays valid
    // after the lock is released. Without a drawing or alignment it gives -1e9 for both
    // coordinates.
    Vector2 position() const {
        LockedDrawingAs<Drawing> d(id);
        const BitmapAlignment* a = d ? d->inq_alignment() : nullptr;
        return a != nullptr ? a->position() : Vector2(-1e9, -1e9);
    }
    TempFolder tmp;
    QORString path;
    int id = -1;
};

}  // namespace

TEST(RegistrationMoves, UndoAndRedoPutEachPositionInPlace) {
    OneDrawing d;
    ASSERT_GE(d.id, 0);
    const Vector2 start = d.position();
    // Any x above -1e8 rules out the -1e9 that position() returns when there is no alignment.
    ASSERT_GT(start.x, -1e8) << "the drawing has an alignment";
    const Vector2 moved(start.x + 5, start.y - 3);
    RegistrationEditChange change(nullptr, d.id, start, moved);
    change.apply();
    EXPECT_DOUBLE_EQ(d.position().x, start.x + 5);
    EXPECT_DOUBLE_EQ(d.position().y, start.y - 3);
    change.revert();
    EXPECT_DOUBLE_EQ(d.position().x, start.x);
    EXPECT_DOUBLE_EQ(d.position().y, start.y);
    EXPECT_FALSE(RegistrationEditChange::set_alignment_position(-1, moved)) << "no drawing, nothing moved";
}

TEST(RegistrationEditThreads, ARenderReadingTheAlignmentSeesWholePositions) {
    OneDrawing d;
    ASSERT_GE(d.id, 0);
    const Vector2 a = d.position();
    const Vector2 b(a.x + 7, a.y + 7);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    // The render's preparation: the evaluation lock, then the drawing.
    std::thread render([&] {
        // Both locks are taken afresh on each pass and released at its end, also on the continue,
        // so the edits get their turn between reads.
        while (!done.load()) {
            EvaluationLockHold hold;
            LockedDrawingAs<Drawing> locked(d.id);
            const BitmapAlignment* al = locked ? locked->inq_alignment() : nullptr;
            if (al == nullptr) continue;
            const Vector2 p = al->position();
            // The two positions differ in both x and y, so a half-written one such as (b.x, a.y)
            // matches neither and counts as torn.
            const bool whole = (p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y);
            if (!whole) ++torn;
            ++reads;
        }
    });
    RegistrationEditChange change(nullptr, d.id, a, b);
    // Moves back and forth until the render has read often (or long enough).
    for (int i = 0; i < 200000 && (i < 400 || reads.load() < 200); i += 2) {
        // Each pass makes two moves and i counts moves: at least 200 passes are run, then more
        // until 200 reads are reached, with a limit of 100000 passes.
        change.apply();
        change.revert();
    }
    // Must come before the join, since the render loop ends only when it sees this flag.
    done = true;
    render.join();
    EXPECT_EQ(torn.load(), 0);
    // Without a single read, the zero torn count would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_DOUBLE_EQ(d.position().x, a.x) << "an even number of moves ends where it began";
}
