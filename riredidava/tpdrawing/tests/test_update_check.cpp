/*
 * Checks when check_colour_model_update stops a folder from being used, which it signals by
 * returning true, and which messages it shows on the way. A test builds a folder in one of several
 * layouts, installs an alert handler that records the messages and gives a fixed answer, runs the
 * check and compares the recorded texts. Expected texts are built from the same message keys as
 * the real ones, so the tests do not depend on the wording.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AlertHandler.h"
#include "ColourModelUpdate.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "Settings.h"
#include "Unprivileged.h"
#include "drawing_dir.h"

namespace {
// The four lists grow together, one entry per alert, with an empty text for a null message, so the
// same index in each belongs to the same alert.
struct Answering : AlertHandler {
    explicit Answering(int a) : answer(a) {}
    int answer;
    std::vector<std::string> texts, titles, firsts, seconds;
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* f, const QORMessage* s,
             const QORMessage*) override {
        texts.push_back(m ? m->text.c_str() : "");
        titles.push_back(t ? t->text.c_str() : "");
        firsts.push_back(f ? f->text.c_str() : "");
        seconds.push_back(s ? s->text.c_str() : "");
        return answer;
    }
};

// The kind is itself a message key: its text is looked up first and becomes the first argument,
// with the path as the second.
std::string msg(const char* key, const char* kind = nullptr, const std::string& path = {}) {
    if (!kind) return QORMessage(key).text.c_str();
    return QORMessage(key, MessageText(QORMessage(kind).text), MessageText(path.c_str())).text.c_str();
}

enum Layout { kOld, kDrawingsList, kKvd };

struct Folder {
    Folder(const char* leaf, Layout layout, const char* flag) {
        path = scratch.dir + "/" + leaf;
        std::filesystem::create_directories(path);
        ref = std::make_unique<QORFileReference>(QORString(path.c_str()));
        if (layout == kDrawingsList) {
            QORFileReferenceList list;
            list.add(FileReferenceRecord(*ref, QORFileReference(QORString((path + "/1.drw").c_str())), "Drawings"));
            ref->set_referrers("Drawings", &list);
        }
        if (layout == kKvd) std::ofstream(path + "/kvd") << "x";
        // A null flag leaves the attribute unset, which is a different case from a flag stored as
        // 0.
        if (flag) ref->set_attribute("ColorModelsToUpdate", flag);
    }
    // Every name in the folder, to show that a refused update leaves it alone.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
        return names;
    }
    // Declared before path and ref, so it exists when the constructor body uses its folder and is
    // destroyed after the reference into it.
    test_dirs::Folder scratch;
    std::string path;
    std::unique_ptr<QORFileReference> ref;
};
}  // namespace

TEST(ColourModelUpdate, WhichFoldersAreAsked) {
    struct Case {
        const char* what;
        const char* leaf;
        Layout layout;
        const char* flag;
        bool skip;
        const char* asked;  // the kind named in the question, or null when none
    };
    const std::vector<Case> cases = {
        {"skipped checks pass a flagged folder", "a", kDrawingsList, "1", true, nullptr},
        {"a Drawings list without the flag passes", "b", kDrawingsList, nullptr, false, nullptr},
        {"a kvd member with the flag 0 passes", "c", kKvd, "0", false, nullptr},
        {"neither list nor kvd is asked as a level", "d", kOld, nullptr, false, "drawpal/Level"},
        {"a flagged level names its models", "e", kKvd, "1", false, "drawpal/UsedModels"},
        {"a colour-model folder", "m.crm", kOld, nullptr, false, "drawpal/Model"},
    };
    for (const Case& c : cases) {
        for (int answer : {0, 1}) {  // Cancel, then Update
            // A new folder for each answer keeps the Cancel run from affecting the Update run.
            Folder f(c.leaf, c.layout, c.flag);
            const auto before = f.listing();
            ScopedDefault skip("*.SkipLoadChecks", c.skip ? "true" : "false");
            Answering alerts(answer);
            // Declared after alerts and so destroyed before it, while the handler it points to
            // still lives.
            ScopedAlertHandler scope(&alerts);
            const bool refused = check_colour_model_update(*f.ref, 0, 0);
            // The result does not depend on the answer: a folder that is asked about gives true
            // for Update as well as for Cancel.
            EXPECT_EQ(refused, c.asked != nullptr) << c.what;
            if (!c.asked) {
                EXPECT_TRUE(alerts.texts.empty()) << c.what;
                continue;
            }
            // Stops the test here on a wrong count, since the lines below index the first entry.
            ASSERT_EQ(alerts.texts.size(), 1u) << c.what;
            EXPECT_EQ(alerts.texts[0], QORMessage("drawpal/UpdateRequired", MessageText(QORMessage(c.asked).text)).text.c_str());
            EXPECT_EQ(alerts.titles[0], msg("drawpal/UpdateWarning"));
            EXPECT_EQ(alerts.firsts[0], msg("base/Update"));
            EXPECT_EQ(alerts.seconds[0], msg("base/Cancel"));
            EXPECT_EQ(f.listing(), before) << c.what << ": the folder is left alone";
        }
    }
}

TEST(ColourModelUpdate, MissingFolderIsReportedAndPasses) {
    test_dirs::Folder scratch;
    const std::string path = scratch.dir + "/gone";
    QORFileReference ref{QORString(path.c_str())};
    Answering alerts(1);
    ScopedAlertHandler scope(&alerts);
    bool rejected = false;
    EXPECT_FALSE(needs_colour_model_update(ref, &rejected));
    EXPECT_FALSE(rejected);
    EXPECT_FALSE(check_colour_model_update(ref, 0, 0));
    // One notice from each of the two calls above; a missing folder is reported but neither
    // rejected nor refused.
    ASSERT_EQ(alerts.texts.size(), 2u);
    EXPECT_EQ(alerts.texts[0], msg("drawpal/NotFound", "drawpal/Level", path));
}

TEST(ColourModelUpdate, ReadOnlyFolderIsRejectedWithoutTheQuestion) {
    Folder f("ro", kOld, nullptr);
    ::chmod(f.scratch.dir.c_str(), 0755);
    // The check has to run as an ordinary user because root ignores the permission bits, and that
    // user must be able to pass through the parent folder.
    if (!unprivileged_can_reach(f.scratch.dir)) GTEST_SKIP() << "the temporary folder is closed to other users";
    ::chmod(f.path.c_str(), 0555);
    const std::string expected = msg("drawpal/NeedsUpdate", "drawpal/Level", f.path);
    // Only the notice that the level needs an update: no question, as nothing may be written.
    EXPECT_TRUE(as_unprivileged([&] {
        Answering alerts(1);
        ScopedAlertHandler scope(&alerts);
        // Comparing the whole list demands exactly one text, so a question shown after the notice
        // would fail the test.
        return check_colour_model_update(*f.ref, 0, 0) && alerts.texts == std::vector<std::string>{expected};
    }));
    ::chmod(f.path.c_str(), 0755);
}
