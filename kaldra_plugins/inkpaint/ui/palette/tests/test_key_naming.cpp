// New keys named in the naming window: frame-number names key their frames in
// order; other names are timed on ones, discarded or cancel; keys beyond the
// sheet lengthen it or are ignored; existing keys stay; one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingColumnTestSupport.h"
#include "DrawingList.h"
#include "LevelDialogs.h"
#include "NamingWindow_PBC.h"
#include "QORLinkedList.h"

using namespace drawingcols;

namespace {

// Hands back the given names, or nothing when the user cancels.
class KeyNamesWindow : public NamingWindow_PBC {
public:
    explicit KeyNamesWindow(std::vector<std::string> names) : names_(std::move(names)) {}
    void show_before_name(const QORString&) override {}
    void show_after_name(const QORString&) override {}
    void show_constraints(const QORString&) override {}
    void show_info(const QORString&) override {}
    void show_count(int) override {}
    void set_count_range(int, int) override {}
    bool run_modal() override {
        // The list owns its strings, so old entries are deleted before the new ones are allocated
        // into it.
        list()->clear_and_delete();
        for (const std::string& n : names_) list()->append(new QORString(n.c_str()));
        // A case with no names thus plays the user cancelling the window.
        return !names_.empty();
    }

private:
    std::vector<std::string> names_;
};

struct NamingCase {
    const char* what;
    int drawings;                    // keys 1..n named "1".."n"
    std::vector<std::string> renamed;  // other names for those keys
    int frames;
    bool ask;
    std::vector<std::string> names;  // what the naming window gives
    std::deque<int> answers;         // 1 first choice, 0 second, -1 third
    // Written as "frame:name " for each key, with a space after the last one too. An empty string
    // stands for unchanged keys.
    std::string keys;                // afterwards
    std::vector<std::string> alerts;
    std::vector<int> lengthened;
};

std::string key_naming_many(int n) {
    return msg("kalinkpaint/ManyNewKeys", std::to_string(n).c_str());
}

}  // namespace

TEST(KeyNaming, NamesBecomeKeysAsTheAnswersSay) {
    const std::string setup = msg("kalinkpaint/SetupNamingBody"), panel = msg("kalinkpaint/NamingPanel");
    const std::string one = msg("kalinkpaint/OneNewKey");
    // Builds the expected question from the frame the sheet would have to reach and the phrase
    // that counts the keys beyond its end.
    auto lengthen = [](const char* f, const std::string& keys) {
        return std::string(QORMessage("kalinkpaint/LengthenIgnore", MessageText(f), MessageText(keys.c_str())).text.c_str());
    };
    // The number is the frame where timing on ones would start, the one after the last key: 3 when
    // two keys exist, 1 on an empty track.
    const std::string dope3 = msg("kalinkpaint/CantDopeKeys", "3"), dope1 = msg("kalinkpaint/CantDopeKeys", "1");
    // "01" is not taken as frame number 1: with keys at 1 and 2, "01" and "x" go on ones to frames
    // 3 and 4. With 4 frames, names 5 and 6 both lie beyond the end, so the question speaks of two
    // keys and frame 6. Frame 2000000 is ignored with a notice and no choice. Name "2" conflicts
    // when the key at frame 2 is called "9", so it joins the names that cannot be placed; when
    // that key is already "2" nothing is asked.
    const NamingCase cases[] = {
        {"names in order", 0, {}, 10, false, {"3", "1", "2"}, {}, "1:1 2:2 3:3 ", {}, {}},
        {"beyond the sheet, ignored", 0, {}, 4, false, {"1", "3", "5"}, {0}, "1:1 3:3 ", {lengthen("5", one)}, {}},
        {"beyond the sheet, lengthened", 0, {}, 4, false, {"1", "3", "5", "6"}, {1}, "1:1 3:3 5:5 6:6 ",
         {lengthen("6", key_naming_many(2))}, {6}},
        {"lengthening cancelled", 0, {}, 4, true, {"1", "5"}, {1, -1}, "", {setup, lengthen("5", one), panel}, {}},
        {"beyond any sheet", 0, {}, 4, false, {"2", "2000000"}, {}, "2:2 ",
         {msg("kalinkpaint/KeysIgnored", one.c_str())}, {}},
        {"not numbers, on ones", 2, {}, 10, false, {"01", "x"}, {1}, "1:1 2:2 3:01 4:x ", {dope3}, {}},
        {"not numbers, discarded", 2, {}, 10, false, {"01", "x", "7"}, {0}, "1:1 2:2 7:7 ", {dope3}, {}},
        {"not numbers, cancelled", 2, {}, 10, true, {"01", "x", "7"}, {1, -1}, "1:1 2:2 ", {setup, dope3, panel}, {}},
        {"on ones past the end", 0, {}, 2, false, {"a", "b", "c"}, {1, 0}, "1:a 2:b ", {dope1, lengthen("3", one)}, {}},
        {"a key of another name drops the name", 3, {"1", "9", "3"}, 10, false, {"2", "5"}, {0},
         "1:1 2:9 3:3 5:5 ", {msg("kalinkpaint/CantDopeKeys", "4")}, {}},
        {"existing keys stay", 3, {}, 10, false, {"2", "5"}, {}, "1:1 2:2 3:3 5:5 ", {}, {}},
        {"setting up cancelled", 0, {}, 10, true, {"1"}, {0}, "", {setup}, {}},
        {"no names", 0, {}, 10, true, {}, {1}, "", {setup, panel}, {}},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet per case, so neither keys nor undo steps carry over.
        DrawingSheet e(c.drawings, c.frames);
        if (!c.renamed.empty()) e.rename(c.renamed);
        // Read after the renaming, so that this is the state one undo has to bring back.
        const std::string before = e.keys();
        DrawingList drawings;
        // The factory refers to the case by reference and is removed right after the call, before
        // the loop moves on.
        NamingWindow_PBC::set_factory([&c] { return new KeyNamesWindow(c.names); });
        ScriptedAnswers alerts;
        alerts.fallback = 99;  // neither choice: an unexpected question goes nowhere
        alerts.script = c.answers;

        ProgramLevelDialogs::instance().set_up_key_naming(*e.track, drawings, c.ask);
        NamingWindow_PBC::set_factory(nullptr);

        // For the cancelled cases this checks that keys already placed by an earlier answer did
        // not stay behind.
        EXPECT_EQ(e.keys(), c.keys.empty() ? before : c.keys);
        EXPECT_EQ(alerts.texts(), c.alerts);
        EXPECT_EQ(e.services.lengthened, c.lengthened);
        // A naming that changed nothing must not leave an empty undo step either.
        if (e.keys() == before) {
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        // All the keys of a naming go in one step.
        EXPECT_EQ(e.undo_name(), msg("kalinkpaint/UndoNaming"));
        e.manager.undo();
        EXPECT_EQ(e.keys(), before);
        // With the old keys back after a single undo and no step left, the whole naming,
        // lengthening cases included, was one step.
        EXPECT_FALSE(e.manager.can_undo());
    }
}
