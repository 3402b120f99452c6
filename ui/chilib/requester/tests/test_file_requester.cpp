/*
 * Tests the name checks on their own and then the requesters as a whole, with real dialogs that
 * are never shown. A scripted runner plays the user by calling selectFile, accept or
 * folder_entered on the dialog. The tests then look at the requester's result, the recorded alerts
 * and the folder memory. Paths lie in the fixture's temporary folder, which holds a.tif, b.TIF,
 * notes.txt and the folders sub and shot.scene.
 */
#include <gtest/gtest.h>

#include "FileNameCheck.h"
#include "RequesterFixture.h"

namespace {
// Ends in null, as the constructor is given no count.
const char* const kTifTga[] = {"tif", "tga", nullptr};
}

// Two types give three entries: the combined one, then tif and tga. An empty set gives no entries
// at all, not an empty combined one.
TEST(FileTypeFilter, AllTypesFirstThenOnePerType) {
    const std::vector<FileTypeFilterEntry> f = file_type_filter(QORStringSet(kTifTga));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].description, "*.tif *.tga");
    EXPECT_EQ(f[0].patterns, "*.tif;*.tga");
    EXPECT_EQ(f[1].description, "tif Files (*.tif)");
    EXPECT_EQ(f[2].patterns, "*.tga");
    EXPECT_EQ(file_type_name_filters(QORStringSet(kTifTga)),
              (QStringList{"*.tif *.tga (*.tif *.tga)", "tif Files (*.tif) (*.tif)", "tga Files (*.tga) (*.tga)"}));
    EXPECT_TRUE(file_type_filter(QORStringSet()).empty());
}

TEST_F(RequesterFixture, EachChosenNameIsChecked) {
    // Has both a file type and a folder type, so that "shot.scene" is accepted as a document while
    // "sub" is a folder to enter.
    const char* const tif_scene[] = {"tif", "scene", nullptr};
    const QORStringSet types(tif_scene);
    const struct {
        std::string path;
        // The same path can get different verdicts: a.tif is accepted for opening but needs the
        // replace question for saving, and c.tif, which does not exist, is the other way round:
        // not found, then accepted.
        bool open;
        NameVerdict verdict;
    } cases[] = {
        {dir.file("a*b.tif"), false, NameVerdict::kInvalidName},
        {dir.file("a?.tif"), false, NameVerdict::kInvalidName},
        {dir.file("a<b>.tif"), false, NameVerdict::kInvalidName},
        {dir.file("a|b.tif"), false, NameVerdict::kInvalidName},
        {dir.file("a\"b.tif"), false, NameVerdict::kInvalidName},
        {dir.file("we?ird/new.tif"), false, NameVerdict::kAccept},  // only the leaf is checked
        {dir.file("a.tif"), true, NameVerdict::kAccept},
        {dir.file("b.TIF"), true, NameVerdict::kAccept},
        {dir.file("c.tif"), true, NameVerdict::kNotFound},
        {dir.file("a.tif"), false, NameVerdict::kAskReplace},
        {dir.file("c.tif"), false, NameVerdict::kAccept},
        {dir.file("notes.txt"), true, NameVerdict::kWrongType},
        {dir.file("sub"), true, NameVerdict::kEnterFolder},
        {dir.file("shot.scene"), true, NameVerdict::kAccept},
        {dir.file("sub.d/plain"), false, NameVerdict::kWrongType},
    };
    // In "sub.d/plain" the dot belongs to the folder, so the leaf has no extension; it is no
    // folder either, which leaves the wrong type.
    for (const auto& c : cases)
        EXPECT_EQ(check_chosen_name(QORString(c.path.c_str()), types, c.open), c.verdict) << c.path << c.open;
    // Without types every file is taken; a folder is still entered.
    EXPECT_EQ(check_chosen_name(QORString(dir.file("notes.txt").c_str()), QORStringSet(), true), NameVerdict::kAccept);
    // With an empty set only the isDir test separates a file to take from a folder to enter.
    EXPECT_EQ(check_chosen_name(QORString(dir.file("sub").c_str()), QORStringSet(), true), NameVerdict::kEnterFolder);
}

// Each case but the first breaks one condition: the name has an extension, it exists already as a
// folder, there are two names, or there are no types to take the extension from.
TEST_F(RequesterFixture, DefaultExtensionOnlyForOneNewNameWithoutOne) {
    const QORStringSet avi("avi");
    const struct {
        QStringList in, out;
        // False passes an empty set of types.
        bool typed;
    } cases[] = {
        {{in_dir("movie")}, {in_dir("movie.avi")}, true},
        {{in_dir("movie.mov")}, {in_dir("movie.mov")}, true},
        {{in_dir("sub")}, {in_dir("sub")}, true},
        {{in_dir("x"), in_dir("y")}, {in_dir("x"), in_dir("y")}, true},
        {{in_dir("movie")}, {in_dir("movie")}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.in, c.typed ? avi : QORStringSet()), c.out);
}

TEST_F(RequesterFixture, SavingANameWithoutExtensionAddsTheType) {
    SaveFileRequester save;
    choose(in_dir("movie"));
    ASSERT_TRUE(save.run_with_types(dir.path.c_str(), nullptr, QORStringSet("avi")));
    EXPECT_EQ(std::string(save.first_selected_path().c_str()), dir.file("movie.avi"));
}

// A typed name and a double-clicked scene folder (a scene is a folder) are
// both replaced only after the question is answered yes.
TEST_F(RequesterFixture, SavingOverAFileOrSceneAsksAndNoKeepsTheDialogOpen) {
    const struct {
        const char *leaf, *type;
        bool entered;  // the folder was double-clicked rather than typed
    } cases[] = {{"a.tif", "tif", false}, {"shot.scene", "scene", true}};
    for (const auto& c : cases)
        for (int answer : {0, 1}) {
            SCOPED_TRACE(std::string(c.leaf) + " answered " + std::to_string(answer));
            // Assigned in place, because scoped_alerts keeps pointing at this object; the texts of
            // the previous round would otherwise be counted again.
            alerts = RecordingAlerts();
            alerts.answer = answer;
            SaveFileRequester save(QORString("Save Drawing"));
            QString in_after;
            if (c.entered) {
                // Calls folder_entered directly, as the directoryEntered signal would after a
                // double click. in_after is read inside the script, while the dialog is still in
                // use.
                dialogs.script = [&](QORFileDialog& d) {
                    d.folder_entered(in_dir(c.leaf));
                    in_after = d.directory().absolutePath();
                    return d.result();
                };
            } else {
                choose(in_dir(c.leaf));
            }
            // Answer 0 leaves the dialog unaccepted, so the script hands back Rejected and the run
            // reports false.
            EXPECT_EQ(save.run_with_types(dir.path.c_str(), nullptr, QORStringSet(c.type)), answer == 1);
            ASSERT_EQ(alerts.texts.size(), 1u);
            EXPECT_EQ(alerts.texts[0], dir.file(c.leaf) + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(alerts.titles[0], "Save Drawing");
            // A refused choice must leave no path behind either.
            EXPECT_EQ(save.first_selected_path().c_str(), answer == 1 ? dir.file(c.leaf) : std::string());
            // Refused, the dialog shows the folder that holds the scene again.
            if (c.entered && answer == 0) {
                // folder_entered has set the directory back to the parent of shot.scene.
                EXPECT_EQ(in_after, QString::fromStdString(dir.path));
            }
        }
}

// One case for each verdict that warns: a forbidden character, a file missing on open and a type
// that is not accepted. The text is the full path followed by the reason.
TEST_F(RequesterFixture, RefusedNamesAlertAndKeepTheDialogOpen) {
    const struct {
        const char* leaf;
        bool open;
        const char *text, *title;
    } cases[] = {
        {"a|b.tif", false, "\nInvalid Filename", "Invalid file"},
        {"c.tif", true, "\nFile not found", "Invalid File"},
        {"notes.txt", true, "\nIncorrect file type", "Cannot Open"},
    };
    for (const auto& c : cases) {
        alerts = RecordingAlerts();
        // The requester's class decides between an open and a save dialog; the base pointer lets
        // one loop drive both.
        std::unique_ptr<SaveFileRequester> r(c.open ? new FileRequester : new SaveFileRequester);
        choose(in_dir(c.leaf));
        EXPECT_FALSE(r->choose_types(QORStringSet("tif"))) << c.leaf;
        // Exactly one alert shows that the check stops at the refusal and asks nothing further.
        ASSERT_EQ(alerts.texts.size(), 1u) << c.leaf;
        EXPECT_EQ(alerts.texts[0], dir.file(c.leaf) + c.text);
        EXPECT_EQ(alerts.titles[0], c.title);
        // The dialog never closed with OK, so it has no result paths.
        EXPECT_EQ(r->selection_count(), 0);
    }
}

TEST_F(RequesterFixture, FolderMemoryByEqualSetThenDefault) {
    FileRequester first;
    choose(in_dir("a.tif"));
    ASSERT_TRUE(first.choose_types(QORStringSet("tif")));
    // Nothing is remembered for {tif} yet, so the memory's fallback from SetUp is used.
    EXPECT_EQ(dialogs.started_in, in_dir("sub"));
    // The choice of a.tif stored its folder under {tif}; it became the fallback as well.
    EXPECT_EQ(std::string(memory.lookup(QORStringSet("tif")).c_str()), dir.path);

    // Elsewhere with {tif, tga}; then {tif} still opens where it was, and a
    // set never used opens in the last folder of all.
    std::filesystem::create_directory(dir.file("sub/more"));
    dir.write("sub/more/x.tga", "x");
    FileRequester second;
    choose(in_dir("sub/more/x.tga"));
    ASSERT_TRUE(second.choose_type_list(kTifTga));
    // {tif} finds its own entry. {tga} has none, but {tif, tga} contains it. {png} is in no stored
    // set and gets the fallback, which the second choice moved to "sub/more".
    for (const auto& [types, folder] : {std::pair<const char*, std::string>{"tif", dir.path},
                                        {"tga", dir.file("sub/more")},
                                        {"png", dir.file("sub/more")}}) {
        FileRequester r;
        // Cancelling matters here: an accepted run would store a folder and change what the next
        // round finds.
        dialogs.script = [](QORFileDialog&) { return int(QDialog::Rejected); };
        EXPECT_FALSE(r.choose_types(QORStringSet(types)));
        EXPECT_EQ(dialogs.started_in.toStdString(), folder) << types;
    }
    // The superset's folder serves {tga}; cancelling remembered nothing.
    EXPECT_EQ(memory.count(), 2);
}

TEST_F(RequesterFixture, SceneFolderIsChosenAsTheDocument) {
    FileRequester r;
    dialogs.script = [this](QORFileDialog& d) {
        d.folder_entered(in_dir("sub"));  // an ordinary folder: just moved into
        EXPECT_FALSE(d.isVisible() && d.result() == QDialog::Accepted);
        d.folder_entered(in_dir("shot.scene"));
        return d.result();
    };
    // The open dialog accepts without a question, since the scene exists, and folder_entered
    // itself closes the dialog; the script never calls accept.
    ASSERT_TRUE(r.choose_types(QORStringSet("scene")));
    EXPECT_EQ(std::string(r.first_selected_path().c_str()), dir.file("shot.scene"));
    // The folder remembered is the one that holds the scene. Storing the scene itself would open
    // the next dialog inside the document.
    EXPECT_EQ(std::string(memory.lookup(QORStringSet("scene")).c_str()), dir.path);
}

// "sub" exists, so no extension is added, and as a folder without an accepted type it gets
// kEnterFolder. The dialog moves there and stays unaccepted.
TEST_F(RequesterFixture, TypedFolderIsEnteredInsteadOfClosing) {
    FileRequester r;
    QString now_in;
    dialogs.script = [&](QORFileDialog& d) {
        d.selectFile(in_dir("sub"));
        d.accept();
        now_in = d.directory().absolutePath();
        return d.result();
    };
    EXPECT_FALSE(r.run_with_types(dir.path.c_str(), nullptr, QORStringSet("tif")));
    EXPECT_EQ(now_in, in_dir("sub"));
    // Entering a folder is not an error, so no warning may appear.
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(RequesterFixture, SeveralFilesComeBackInAscendingOrder) {
    dir.write("c.tif", "c");
    FileRequester r;
    // selected_paths passes no folder on, so this one takes effect and gives the two bare names
    // below their place.
    r.set_initial_folder(QORString(dir.path.c_str()));
    dialogs.script = [](QORFileDialog& d) {
        // Several names are typed in quotes, as Qt's dialog takes them when multiple files are
        // allowed. They are given as c, a so that the sorted order a, c is visible.
        d.selectFile("\"c.tif\" \"a.tif\"");
        d.accept();
        return d.result();
    };
    std::unique_ptr<QORStringSet> paths = r.selected_paths(QORStringSet("tif"), true);
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->count(), 2);
    EXPECT_EQ(std::string(paths->at(0)), dir.file("a.tif"));
    EXPECT_EQ(std::string(paths->at(1)), dir.file("c.tif"));
    dialogs.script = [](QORFileDialog&) { return int(QDialog::Rejected); };
    // Cancelling after a successful run gives null, not the two paths of the run before.
    EXPECT_EQ(r.selected_paths(QORStringSet("tif"), true), nullptr);
}
