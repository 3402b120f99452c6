// Auto-timing a raster-sequence column from the numbers its image names end
// in: where the keys go, when the command refuses (with the sheet unchanged),
// and that a timing is one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnTypeTestSupport.h"
#include "KeyCell.h"
#include "QORMessage.h"
#include "RasterSeqRetimer.h"
#include "RasterSeqSubColumn.h"
#include "RasterSeqViews.h"
#include "RecordingAlerts.h"
#include "XSheetSelection.h"

namespace {

// Keys on frames 1, 2, 3, ... labelled with the names.
struct RetimeSheet {
    explicit RetimeSheet(const std::vector<std::string>& names, int frames = 20) : t(new RasterSeqSubColumn, frames) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            KeyCell* k = t.track->make_key_at(static_cast<int>(i) + 1);
            k->set_data(k->make_data());
            k->data()->set_label(QORString(names[i].c_str()));
        }
        t.refresh();
        t.s.sheet.set_recorder(&recorder);
        view = dynamic_cast<RasterSeqSubColumnView*>(t.view);
    }
    ~RetimeSheet() { t.s.sheet.set_recorder(nullptr); }
    // "frame:name" for every key, in frame order.
    std::string keys() const {
        std::string out;
        for (BaseCell* c = t.track->keys().head(); c != nullptr; c = c->next()) {
            const QORString* l = c->stored_data() != nullptr ? c->stored_data()->label() : nullptr;
            out += std::to_string(c->frame()) + ":" + (l != nullptr ? l->c_str() : "") + " ";
        }
        return out;
    }
    void select(const std::vector<int>& frames) {
        for (int f : frames) t.s.root->select_key(t.track->find_key(f), true);
    }

    TrackSheet t;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    RasterSeqSubColumnView* view = nullptr;
};

const std::string kCantRetime = QORMessage("kalinkpaint/CantRetime").text.c_str();

}  // namespace

TEST(RasterSeqRetime, KeysGoToTheNumbersOfTheirNamesOrTheCommandRefuses) {
    struct Case {
        std::vector<std::string> names;
        std::string after;  // empty: refused, nothing changed
    } cases[] = {
        // A run of equal numbers takes the frames after its number.
        {{"ball 3", "ball 1", "ball 1"}, "1:ball 1 2:ball 1 3:ball 3 "},
        {{"ball 2", "ball 1", "ball 1"}, ""},
        // A name without a space is read whole; the number may lead an extension.
        {{"12", "run 7.tif"}, "7:run 7.tif 12:12 "},
        {{"walk 4"}, "4:walk 4 "},
        // The last word counts, so a number earlier in the name does not.
        {{"take 2 b", "ball 5"}, ""},
        {{"ball", "ball 5"}, ""},
        {{"ball 0"}, ""},
        {{"ball -3"}, ""},
        {{"ball 99999999999"}, ""},
    };
    for (const Case& c : cases) {
        RetimeSheet e(c.names);
        RecordingAlerts alerts;
        ScopedAlertHandler scoped(&alerts);
        const std::string before = e.keys();
        e.view->auto_time_all();
        if (c.after.empty()) {
            EXPECT_EQ(alerts.texts, std::vector<std::string>{kCantRetime}) << before;
            EXPECT_EQ(e.keys(), before);
            EXPECT_FALSE(e.manager.can_undo()) << before;
        } else {
            EXPECT_TRUE(alerts.texts.empty()) << before;
            EXPECT_EQ(e.keys(), c.after);
        }
    }
}

TEST(RasterSeqRetime, ATimingIsOneUndoStep) {
    RetimeSheet e({"a 5", "a 2", "a 9"});
    const std::string before = e.keys();
    e.view->auto_time_all();
    EXPECT_EQ(e.keys(), "2:a 2 5:a 5 9:a 9 ");
    ASSERT_TRUE(e.manager.can_undo());
    e.manager.undo();
    EXPECT_EQ(e.keys(), before);
    EXPECT_FALSE(e.manager.can_undo());
}

TEST(RasterSeqRetime, SelectedKeysMoveAroundTheOthers) {
    struct Case {
        std::vector<std::string> names;
        std::vector<int> selected;
        std::string after;  // empty: refused
    } cases[] = {
        {{"x 1", "b 8", "b 6"}, {2, 3}, "1:x 1 6:b 6 8:b 8 "},
        // The unselected key on frame 1 holds its frame against a selected name 1.
        {{"x 1", "b 1"}, {2}, ""},
        {{"x 1", "b 4", "b 4"}, {2, 3}, "1:x 1 4:b 4 5:b 4 "},
        {{"x 1", "b 4"}, {}, ""},
        {{"x 1", "b"}, {2}, ""},
    };
    for (const Case& c : cases) {
        RetimeSheet e(c.names);
        e.select(c.selected);
        RecordingAlerts alerts;
        ScopedAlertHandler scoped(&alerts);
        const std::string before = e.keys();
        e.view->auto_time_selected();
        if (c.after.empty()) {
            EXPECT_EQ(alerts.texts, std::vector<std::string>{kCantRetime}) << before;
            EXPECT_EQ(e.keys(), before);
        } else {
            EXPECT_TRUE(alerts.texts.empty()) << before;
            EXPECT_EQ(e.keys(), c.after);
        }
    }
}

TEST(RasterSeqRetime, FramesPastTheSheetAskFirst) {
    for (int answer : {1, 0}) {
        RetimeSheet e({"a 30", "a 1"}, 20);
        RecordingAlerts alerts;
        alerts.answer = answer;
        ScopedAlertHandler scoped(&alerts);
        const std::string before = e.keys();
        e.view->auto_time_all();
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], QORMessage("xsheet/TimingIncrease").text.c_str());
        // The test window refuses to lengthen, so a yes changes nothing either.
        EXPECT_EQ(e.keys(), before);
    }
}
