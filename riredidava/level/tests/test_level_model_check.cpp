/*
 * Runs check_level_colour_models over levels of two temporary drawings and pins when it returns
 * true, which means that the level is refused, and which alerts it raises on the way. The fixture
 * writes the model folders and the two drawings' model lists to disk before the level is opened.
 * Alerts get a preset answer, and a scripted resolver supplies or withholds the replacement path.
 * The tests then compare the alert texts, the return value and the model list left in the drawing.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingList.h"
#include "LevelAttributes.h"
#include "LevelModelCheck.h"
#include "MessageText.h"
#include "Settings.h"
#include "level_fixture.h"

namespace {
using level_test::LevelTest;
using level_test::ScriptedResolver;
using level_test::text_of;

class LevelModelCheck : public LevelTest {
protected:
    // A colour-model folder; usable ones carry a "kvd" member, the others need an update.
    QORString model(const std::string& leaf, bool usable) {
        const QORString p = path(leaf + ".crm");
        std::filesystem::create_directories(p.c_str());
        if (usable) std::ofstream(std::string(p.c_str()) + "/kvd") << "x";
        return p;
    }
    // Two drawings, listing the models given.
    std::unique_ptr<DrawingList> level(const std::vector<QORString>& first, const std::vector<QORString>& second) {
        QORStringList paths;
        paths.add(drawing("a"));
        paths.add(drawing("b"));
        // The lists are written anew on each call, so a list that an earlier case changed starts
        // again with the models given.
        set_list(path("a.drw"), models_key(), first);
        set_list(path("b.drw"), models_key(), second);
        return std::unique_ptr<DrawingList>(DrawingList::from_paths(paths, 0));
    }
    std::string question(const QORString& m) {
        return QORMessage("drawpal/ReplaceModelQuestion", MessageText(m)).text.c_str();
    }
};

TEST_F(LevelModelCheck, UsableModelsPassWithoutAQuestion) {
    const QORString good = model("good", true), other = model("other", true);
    // The model good stands in both lists, so this covers a model shared by the drawings as well
    // as one used once.
    auto l = level({good}, {good, other});
    EXPECT_FALSE(check_level_colour_models(*l, 0, 0));
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(LevelModelCheck, AModelThatCannotBeUsedIsOfferedForReplacement) {
    struct Case {
        const char* what;
        int answer;  // to every alert: 1 the first button, 0 the second
        bool replacement;
        bool refused;
        std::vector<std::string> asked;  // message keys, in order
    };
    const std::vector<Case> cases = {
        // Update refused by the system, then No: the level is refused.
        {"update then no", 1, false, true, {"drawpal/UpdateRequired", "drawpal/ReplaceModelQuestion"}},
        // Cancel, then Yes with a usable replacement: checked again, and passes.
        {"cancel then yes", 0, true, false, {"drawpal/UpdateRequired", "drawpal/ReplaceModelQuestion"}},
        // Yes, but the resolver is cancelled: refused, with the lost-model notice.
        {"yes, no replacement", 0, false, true,
         {"drawpal/UpdateRequired", "drawpal/ReplaceModelQuestion", "drawpal/ModelNotFound"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.texts.clear();
        // One answer serves the whole run: 0 is Cancel at the update alert but Yes at the
        // replacement question.
        alerts.answer = c.answer;
        const QORString good = model("good", true), stale = model("stale", false), fresh = model("fresh", true);
        auto l = level({good}, {stale});
        std::vector<std::pair<std::string, std::string>> asked;
        // Must be in place before the check runs; a null path in the script plays a cancelled
        // choice.
        install_file_replacement_resolver(
            new ScriptedResolver({c.replacement ? fresh.c_str() : nullptr}, &asked));
        EXPECT_EQ(check_level_colour_models(*l, 0, 0), c.refused);
        ASSERT_EQ(alerts.texts.size(), c.asked.size());
        // Entry 0 is the update alert and entry 1 the replacement question in all three cases,
        // hence the fixed index.
        EXPECT_EQ(alerts.texts[1], question(stale));
        EXPECT_EQ(alerts.titles[1], text_of("drawpal/ReplaceModel"));
        // A replacement found is written into the drawing's list; a refusal leaves the stale path
        // there.
        if (c.replacement)
            EXPECT_EQ(list_paths(path("b.drw"), models_key()), (std::vector<std::string>{fresh.c_str()}));
        else
            EXPECT_EQ(list_paths(path("b.drw"), models_key()), (std::vector<std::string>{stale.c_str()}));
    }
}

TEST_F(LevelModelCheck, SkippedLoadChecksPassAnything) {
    const QORString stale = model("stale", false);
    auto l = level({stale}, {stale});
    // A model of this kind raises alerts in the test above; under this setting neither drawing's
    // use of it does.
    ScopedDefault skip("*.SkipLoadChecks", "1");
    EXPECT_FALSE(check_level_colour_models(*l, 0, 0));
    EXPECT_TRUE(alerts.texts.empty());
}
}  // namespace
