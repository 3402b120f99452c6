/*
 * Drives the ratio panel and its dialog against a small live scene and checks what reaches the
 * key's ratio link, the follower track and the undo history. Each test builds a RatioScene, opens
 * a RatioPanel on its link (the last one goes through open_ratio_panel instead), changes controls
 * by id and then reads the link back. Where a test reads the dialog, it calls reload() first to
 * fill the controls from the link. Units are set before that, because lock values are shown in the
 * link's measure type.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "CoverSheet.h"
#include "GraphTestTracks.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RatioLink.h"
#include "RatioPanel.h"
#include "RatioPanelDialog.h"
#include "RecordingAlerts.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {

// A scene whose sheet holds a source column and a key made ratioed on a
// track of another column, with an undo history.
struct RatioScene {
    // The tracks go into their columns before keys are added, and the key exists before it is made
    // ratioed. The source holds 10 from frame 1 and 30 from frame 20, so it reads 10 at the
    // follower's key on frame 5. Three values are given whatever the component count.
    explicit RatioScene(NumericSubColumn* follower_track, NumericSubColumn* source_track = new NumericSubColumn(1))
        : source(source_track), follower(follower_track) {
        sheet()->set_recorder(&recorder);
        sheet()->add_column(a, nullptr);
        sheet()->add_column(b, a);
        a->add_sub_column(source, nullptr);
        b->add_sub_column(follower, nullptr);
        add_key(*source, 1, {10.0, 10.0, 10.0}, kKeyHold);
        add_key(*source, 20, {30.0, 30.0, 30.0}, kKeyHold);
        key = add_key(*follower, 5, {60.0, 120.0, 180.0}, kKeyHold);
        key->set_ratio_linked(true);
    }
    // Members are destroyed in reverse order, so the recorder and manager go before the scene.
    // Detaching here keeps the sheet from holding a pointer to a dead recorder while it is torn
    // down.
    ~RatioScene() { sheet()->set_recorder(nullptr); }
    XSheet* sheet() const { return scene.xsheet(); }
    RatioKeyCellData* link() const { return key->ratio_link(); }
    // The cast is unchecked: the id must be that of a ratio or lock edit, not of the frame spin
    // box or the units list.
    QLineEdit* edit(RatioPanel& p, int id) const { return static_cast<QLineEdit*>(p.dialog()->control(id)); }

    QORScene scene;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    Column* a = new Column();
    Column* b = new Column();
    NumericSubColumn* source;
    NumericSubColumn* follower;
    NumericKeyCell* key = nullptr;
};

// Runs the panel with one, two and three components. With two, the X and Y ratios read 1.000000,
// the locks read 60 and 120, and the Z fields are empty and disabled.
TEST(RatioPanel, NewLinkShowsUnitRatiosOwnValuesAndOnlyItsComponents) {
    struct Case {
        int components;
        bool y_enabled, z_enabled;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE(c.components);
        RatioScene s(new NumericSubColumn(c.components), new NumericSubColumn(c.components));
        // Follower and link both use internal units, so the lock texts equal the stored key values
        // without conversion.
        s.follower->set_measure_type(MeasureUnits::kInternal);
        s.link()->set_measure_type(MeasureUnits::kInternal);
        RatioPanel panel(s.link());
        panel.reload();
        const int ratio_ids[] = {RatioPanelDialog::kRatioX, RatioPanelDialog::kRatioY, RatioPanelDialog::kRatioZ};
        const int lock_ids[] = {RatioPanelDialog::kLockX, RatioPanelDialog::kLockY, RatioPanelDialog::kLockZ};
        for (int i = 0; i < 3; ++i) {
            const bool used = i < c.components;
            EXPECT_EQ(s.edit(panel, ratio_ids[i])->text().toStdString(), used ? "1.000000" : "") << i;
            // An empty text also converts to 0.0, so the next check is what tells an unused field
            // from one showing zero.
            EXPECT_EQ(s.edit(panel, lock_ids[i])->text().toDouble(), used ? 60.0 * (i + 1) : 0.0) << i;
            EXPECT_EQ(s.edit(panel, lock_ids[i])->text().isEmpty(), !used) << i;
        }
        EXPECT_TRUE(panel.dialog()->control(RatioPanelDialog::kRatioX)->isEnabled());
        EXPECT_EQ(panel.dialog()->control(RatioPanelDialog::kRatioY)->isEnabled(), c.y_enabled);
        EXPECT_EQ(panel.dialog()->control(RatioPanelDialog::kLockY)->isEnabled(), c.y_enabled);
        EXPECT_EQ(panel.dialog()->control(RatioPanelDialog::kHeadY)->isEnabled(), c.y_enabled);
        EXPECT_EQ(panel.dialog()->control(RatioPanelDialog::kRatioZ)->isEnabled(), c.z_enabled);
        EXPECT_EQ(panel.dialog()->control(RatioPanelDialog::kLockZ)->isEnabled(), c.z_enabled);
        // The source is offered; none is chosen yet.
        ASSERT_EQ(panel.dialog()->source_list()->count(), 1);
        EXPECT_EQ(panel.source_index(), -1);
    }
}

// Two applies from one open panel form a single undo step: one undo goes from ratio 3 straight to
// the opening 1, not to the 2 applied in between, and one redo brings back 3 with the source.
TEST(RatioPanel, EveryApplyUndoesBackToTheOpeningState) {
    RatioScene s(new NumericSubColumn(1));
    s.follower->set_measure_type(MeasureUnits::kInternal);
    s.link()->set_measure_type(MeasureUnits::kInternal);
    RatioPanel panel(s.link());
    panel.reload();
    s.edit(panel, RatioPanelDialog::kRatioX)->setText("2");
    s.edit(panel, RatioPanelDialog::kLockX)->setText("7");
    // The source must be picked in the list as well as the numbers typed; the link has none until
    // Apply stores it.
    panel.dialog()->source_list()->setCurrentRow(0);
    panel.dialog()->apply_clicked();
    EXPECT_EQ(s.link()->ratio().value(0), 2.0);
    EXPECT_EQ(s.link()->source(), s.source);
    // Lock 7 at frame 5: the source reads 10 there and 30 at frame 25.
    EXPECT_DOUBLE_EQ(s.follower->value(0, 5), 7.0);
    s.edit(panel, RatioPanelDialog::kRatioX)->setText("3");
    panel.dialog()->apply_clicked();
    EXPECT_EQ(s.link()->ratio().value(0), 3.0);
    QORMessage step("");
    ASSERT_TRUE(s.manager.can_undo(&step));
    // The step's text only has to contain the panel's undo message, so further wording around it
    // is accepted.
    EXPECT_NE(std::string(step.text.c_str()).find(QORMessage(RatioPanel::kUndoKey).text.c_str()), std::string::npos)
        << step.text.c_str();
    s.manager.undo();
    EXPECT_EQ(s.link()->ratio().value(0), 1.0);
    EXPECT_EQ(s.link()->lock_value().value(0), 60.0);
    EXPECT_EQ(s.link()->source(), nullptr);
    EXPECT_DOUBLE_EQ(s.follower->value(0, 5), 60.0);
    s.manager.redo();
    EXPECT_EQ(s.link()->ratio().value(0), 3.0);
    EXPECT_EQ(s.link()->source(), s.source);
}

// Calls store_values directly, without the dialog. Unreadable text is treated differently by
// field: the ratio drops from 1 to 0, while the lock keeps the key's own 60.
TEST(RatioPanel, TextsThatAreNotNumbers) {
    RatioScene s(new NumericSubColumn(1));
    s.follower->set_measure_type(MeasureUnits::kInternal);
    s.link()->set_measure_type(MeasureUnits::kInternal);
    RatioPanel panel(s.link());
    panel.store_values({"abc"}, {"not a value"}, "5", nullptr);
    EXPECT_EQ(s.link()->ratio().value(0), 0.0) << "a ratio that is no number reads as 0";
    EXPECT_EQ(s.link()->lock_value().value(0), 60.0) << "an unreadable lock value is left as it was";
}

// The warning depends on the kind of value, not on the unit: degrees against radians and fields
// against inches pass silently, while an angle against fields or a position against percent warns
// once. The chosen source is kept and stored either way.
TEST(RatioPanel, SourcesOfAnotherKindOfValueWarnButStay) {
    struct Case {
        const char* name;
        NumericSubColumn* follower;
        int source_type;
        bool warns;
    };
    // Each follower track is allocated here and handed to one RatioScene, so a case can't be run
    // twice with the same track.
    const Case cases[] = {
        {"angle key, position source", new AngleSubColumn(), MeasureUnits::kFields, true},
        {"angle key, angle source", new AngleSubColumn(), MeasureUnits::kRadians, false},
        {"position key, inches source", new NumericSubColumn(1), MeasureUnits::kInches, false},
        {"position key, percent source", new NumericSubColumn(1), MeasureUnits::kPercentage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAlerts alerts;
        // Installed before the scene and panel, so it is also removed after them and catches
        // alerts raised during their whole life.
        ScopedAlertHandler scoped(&alerts);
        RatioScene s(c.follower);
        s.follower->set_measure_type(c.follower->is_angle() ? MeasureUnits::kDegrees : MeasureUnits::kFields);
        s.source->set_measure_type(c.source_type);
        RatioPanel panel(s.link());
        panel.reload();
        // Selecting the row is what raises the alert; the count is checked before anything is
        // applied.
        panel.dialog()->source_list()->setCurrentRow(0);
        EXPECT_EQ(alerts.count(QORMessage(RatioPanel::kTypesDiffer).text.c_str()), c.warns ? 1 : 0);
        EXPECT_EQ(panel.source_index(), 0);
        panel.apply_from_dialog(false);
        EXPECT_EQ(s.link()->source(), s.source);
    }
}

// The trim start is subtracted for display and added back on storing: with a start of 3, stored
// frame 8 shows as 5, and 10 entered is stored as 13.
TEST(RatioPanel, LockFrameIsShownTrimmedAndStoredInFullNumbering) {
    RatioScene s(new NumericSubColumn(1));
    s.scene.cover_sheet()->trimmed_sheet()->set_trim_start(3);
    s.link()->set_lock_frame(8);
    RatioPanel panel(s.link());
    panel.reload();
    auto* frame = static_cast<QSpinBox*>(panel.dialog()->control(RatioPanelDialog::kLockFrame));
    EXPECT_EQ(frame->value(), 5);
    frame->setValue(10);
    panel.dialog()->apply_clicked();
    EXPECT_EQ(s.link()->lock_frame(), 13);
    EXPECT_EQ(frame->value(), 10) << "reloaded after Apply";
}

// Choosing a unit acts at once, without Apply: the link's measure type changes and the lock text
// goes from 60 to 1.
TEST(RatioPanel, UnitChoiceRewritesTheLockValues) {
    RatioScene s(new NumericSubColumn(1));
    s.follower->set_measure_type(MeasureUnits::kInternal);
    s.link()->set_measure_type(MeasureUnits::kInternal);
    RatioPanel panel(s.link());
    panel.reload();
    EXPECT_EQ(s.edit(panel, RatioPanelDialog::kLockX)->text().toDouble(), 60.0);
    // Inches: 60 internal units make one.
    static_cast<QComboBox*>(panel.dialog()->control(RatioPanelDialog::kUnits))->setCurrentIndex(1);
    EXPECT_EQ(s.link()->measure_type(), MeasureUnits::kInches);
    EXPECT_EQ(s.edit(panel, RatioPanelDialog::kLockX)->text().toDouble(), 1.0);
}

// Runs the modal dialog both ways. After Cancel the history must be empty, which also requires
// that building the scene files no undo step.
TEST(RatioPanel, OkAppliesOnceAndCancelNothing) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RatioScene s(new NumericSubColumn(1));
        s.link()->set_measure_type(MeasureUnits::kInternal);
        // Queued before the dialog opens, because open_ratio_panel blocks until it closes; the
        // dialog's own event loop then runs this. The ASSERT leaves only the lambda, not the test.
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->findChild<QLineEdit*>(QStringLiteral("ctl_3216"))->setText("4");
            d->findChild<QPushButton*>(QString::fromLatin1(ok ? "ctl_1" : "ctl_2"))->click();
        });
        EXPECT_EQ(open_ratio_panel(s.key), ok);
        EXPECT_EQ(s.link()->ratio().value(0), ok ? 4.0 : 1.0);
        EXPECT_EQ(s.manager.can_undo(), ok);
    }
    // Without a key the call returns false, and no click is queued here to close a dialog.
    EXPECT_FALSE(open_ratio_panel(nullptr));
}

}  // namespace
