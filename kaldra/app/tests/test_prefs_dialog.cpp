// The Preferences dialog and the plug-in information window offscreen: the
// controls at their places, the wells bound to their colours, the buttons
// reaching the layout shotbox and the preference files, and closing that only
// hides.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "KaldraApp.h"
#include "KaldraColourPrefs.h"
#include "PanelFormWindow.h"
#include "PluginInfoController.h"
#include "PreferencesDialog.h"
#include "QORDLL.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"

namespace {

// Family colours are logged in the order they arrive, so a test can check sequence as well as
// number.
struct Counting : ColourPrefsListener {
    std::vector<int> colours;
    int columns = 0, frames = 0;
    void colour_changed(int n) override { colours.push_back(n); }
    void selected_columns_colour_changed() override { ++columns; }
    void selected_frames_colour_changed() override { ++frames; }
};

// The preferences folder points into a temporary folder while it lives.
struct ScopedPrefsHome {
    TempFolder dir;
    std::string old;
    bool had = false;
    ScopedPrefsHome() {
        // The value is copied because setenv may invalidate what getenv returned. The flag tells a
        // variable that was unset from one set to an empty string, so that the destructor restores
        // the right state.
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) had = true, old = v;
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    }
    // This body runs before the members are destroyed, so the variable stops naming the folder
    // before dir goes.
    ~ScopedPrefsHome() {
        if (had) setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
};

// Records what the dialog asks of the layout shotbox.
struct ShotboxLog {
    std::vector<std::string> calls;
    // The hooks capture this object, so the destructor must clear them or a later call would write
    // into a dead log. The store and restore hooks log the number and then return true through the
    // comma operator.
    ShotboxLog() {
        WindowLayoutShotbox::set_hooks([this](int n) { return calls.push_back("store " + std::to_string(n)), true; },
                                       [this](int n) { return calls.push_back("restore " + std::to_string(n)), true; },
                                       [this] { calls.push_back("save all"); });
    }
    ~ShotboxLog() { WindowLayoutShotbox::set_hooks(nullptr, nullptr, nullptr); }
};

// Red rises and blue falls by 0.05 per step, so swapped wells show up: 2 gives (0.1, 0.5, 0.9) and
// 3 gives (0.15, 0.5, 0.85).
QORColour distinct(int n) { return QORColour(n / 20.0, 0.5, 1.0 - n / 20.0); }

// A failed ASSERT leaves just this helper; the calling test records the failure and carries on
// with its next line.
void click(QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(b, nullptr);
    b->click();
}

}  // namespace

TEST(PreferencesDialog, WellsShowTheirColoursAndOneChangeAppliesAll) {
    KaldraColourPrefs prefs;
    for (int n = 0; n < KaldraColourPrefs::kColours; ++n) prefs.set_colour(n, distinct(n));
    PreferencesDialog dialog(prefs);
    struct Case {
        int id, colour;
    };
    // Control id, then colour number. The two do not run in step: 1020 shows colour 3 and 1021
    // colour 2. Number 9 is the selected columns colour and 10 the selected frames colour.
    const Case wells[] = {{1018, 0}, {1019, 1}, {1020, 3}, {1021, 2},  {1022, 6}, {1023, 4},
                          {1024, 5}, {1025, 7}, {1026, 10}, {1027, 9}, {1032, 8}};
    for (const Case& c : wells) {
        ColourWell* well = dialog.well(c.id);
        ASSERT_NE(well, nullptr) << c.id;
        EXPECT_EQ(well->colour(), distinct(c.colour)) << c.id;
        EXPECT_EQ(well->parentWidget(), &dialog) << c.id;
    }

    // Added after the colours were set up, so that the setup is not counted.
    Counting heard;
    prefs.add_listener(&heard);
    const QORColour picked(0.25, 0.75, 0.125);
    dialog.well(1021)->set_colour(picked);
    dialog.well(1021)->colour_changed();  // as after a drop or the chooser
    EXPECT_EQ(prefs.colour_at(2, false), picked);
    // A change to colour 2 alone sends the nine family colours and both selection colours, once
    // each. The sequence is not that of the well ids: colour 6 comes before colour 2, though 1021
    // (colour 2) precedes 1022 (colour 6).
    EXPECT_EQ(heard.colours, (std::vector<int>{0, 1, 3, 6, 2, 4, 5, 7, 8}));
    EXPECT_EQ(heard.columns, 1);
    EXPECT_EQ(heard.frames, 1);
    // The two selection wells reach the two selection colours, not each other's.
    dialog.well(1026)->set_colour(picked);
    dialog.well(1026)->colour_changed();
    EXPECT_EQ(prefs.selected_frames_colour(), picked);
    EXPECT_EQ(prefs.selected_columns_colour(), distinct(9));
    // The listener was declared after the preferences and dies first, so it must leave their list
    // before that.
    prefs.remove_listener(&heard);
}

TEST(PreferencesDialog, LayoutButtonsCheckBoxAndSave) {
    // Declared first and so destroyed last: the Save click below writes into the temporary folder
    // and not into the user's own preferences.
    ScopedPrefsHome home;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    KaldraColourPrefs prefs;
    // Made before the dialog, so the hooks stay in place until the dialog is gone.
    ShotboxLog log;
    PreferencesDialog dialog(prefs);
    dialog.show();
    EXPECT_FALSE(dialog.isModal());
    auto* def = qobject_cast<QRadioButton*>(dialog.control(1001));
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->isChecked());

    // "def" stands for layout 0, as Alt+0 does.
    click(dialog.control(PreferencesDialog::kStore));
    click(dialog.control(1007));  // "1"
    click(dialog.control(PreferencesDialog::kStore));
    click(dialog.control(1016));  // "9"
    click(dialog.control(PreferencesDialog::kApply));
    click(def);
    click(dialog.control(PreferencesDialog::kApply));
    // One radio choice serves both buttons. Store logs "store" with the chosen number, Apply logs
    // "restore", and going back to "def" gives 0 again.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"store 0", "store 1", "restore 9", "restore 0"}));
    EXPECT_TRUE(dialog.isVisible()) << "the buttons act without ending the dialog";

    EXPECT_TRUE(prefs.auto_column_order());
    // The box writes straight into the preferences; no Save is needed for the value to change in
    // memory.
    click(dialog.control(PreferencesDialog::kAutoColumnOrder));
    EXPECT_FALSE(prefs.auto_column_order());

    // Cleared so that the comparison below sees just what Save causes.
    log.calls.clear();
    click(dialog.control(PreferencesDialog::kSave));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"save all"}));
    // Reading the file back shows that Save wrote the changed box, and the empty alert list that
    // it did so without complaint.
    auto back = KaldraColourPrefs::read_file(KaldraColourPrefs::file_path());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->auto_column_order());
    EXPECT_TRUE(alerts.texts.empty());

    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(PreferencesDialog, ScreenshotOfTheRealisedDialog) {
    KaldraColourPrefs prefs;
    PreferencesDialog dialog(prefs);
    // Integer arithmetic gives 402 by 401: 268 * 6 / 4 = 402 and 3211 / 8 = 401. Multiplying first
    // matters, as 247 / 8 * 13 would give 390.
    EXPECT_EQ(dialog.size(), QSize(268 * 6 / 4, 247 * 13 / 8));
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    // QImage::save does not create folders, so the output folder has to exist first.
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    EXPECT_TRUE(shot.save(QStringLiteral(KALDRA_TEST_OUTPUT "/preferences_dialog.png")));
    // The "Transform" well shows its default colour.
    const QRect well = dialog.well(1018)->geometry();
    // The well is a direct child of the dialog, so its geometry can index the grabbed image
    // without mapping. This relies on a device pixel ratio of 1, since grab() scales its pixmap by
    // that ratio.
    EXPECT_EQ(QColor(shot.pixel(well.center())).rgb(), colour_well_rgb(prefs.colour_at(0, false)));
}

namespace {

// Puts two made-up libraries into the global list, and remembers them so that TearDown takes out
// its own entries and no others.
struct PluginInfoTest : ::testing::Test {
    std::vector<QORDLL*> added;
    void SetUp() override {
        init_dll_manager();
        const char* names[][3] = {{"/plugins/blur", "Blurs images", "(c) Blur makers"},
                                  {"/plugins/grain", "Adds grain", "(c) Grain makers"}};
        for (auto& n : names) {
            auto* dll = new QORDLL;
            dll->set_location(n[0]);
            dll->info().description = n[1];
            dll->info().notice = n[2];
            known_dlls()->append(dll);
            added.push_back(dll);
        }
    }
    void TearDown() override {
        for (QORDLL* d : added) {
            // Taken off the list before deletion, or later tests in this process would find a
            // dangling pointer there.
            known_dlls()->remove(d);
            delete d;
        }
    }
    static QString text_of(QtPanelPeer* peer, int id) {
        auto* label = qobject_cast<QLabel*>(peer->control(id));
        // The marker tells a missing label from one whose text is empty, which the test expects
        // before a row is selected.
        return label ? label->text() : QStringLiteral("<none>");
    }
};

}  // namespace

TEST_F(PluginInfoTest, LayoutListSelectionAndHidingClose) {
    KaldraApp app;
    app.do_command(761);
    PanelFormWindow* w = app.plugin_info_window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->peer_count(), 1);
    auto* peer = static_cast<QtPanelPeer*>(w->peer_at(0));
    EXPECT_EQ(w->title(), QORString("Plugin Info Window"));
    EXPECT_TRUE(w->frame()->isVisible());

    struct Place {
        int id, x, y, w, h;
    };
    const Place places[] = {{1000, 5, 5, 410, 245},   {1001, 11, 20, 395, 225}, {1002, 5, 255, 200, 120},
                            {1003, 15, 270, 186, 13}, {1004, 215, 255, 200, 120}, {1005, 220, 270, 186, 13}};
    for (const Place& p : places) {
        QWidget* c = peer->control(p.id);
        ASSERT_NE(c, nullptr) << p.id;
        EXPECT_EQ(c->pos(), QPoint(p.x, p.y)) << p.id;
        EXPECT_EQ(c->width(), p.w) << p.id;
    }
    // The furthest control edges in the table are 5 + 410 = 415 and 255 + 120 = 375, so the view
    // keeps 6 pixels beyond them across and 5 down.
    EXPECT_EQ(w->form_view()->minimumSize(), QSize(421, 380));

    auto* list = qobject_cast<QListWidget*>(peer->control(1001));
    ASSERT_NE(list, nullptr);
    // Rows follow the order of the library list. The count of 2 holds as long as nothing but the
    // fixture has registered a library.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("/plugins/grain"));
    EXPECT_EQ(text_of(peer, 1003), QString());
    list->setCurrentRow(1);
    EXPECT_EQ(text_of(peer, 1003), QStringLiteral("Adds grain"));
    EXPECT_EQ(text_of(peer, 1005), QStringLiteral("(c) Grain makers"));
    // A row the library list does not have changes nothing.
    auto* controller = dynamic_cast<PluginInfoController*>(peer->client());
    ASSERT_NE(controller, nullptr);
    // Called directly because a list widget with two rows cannot itself select row 5.
    controller->list_selection_changed(1001, 5, 0);
    EXPECT_EQ(text_of(peer, 1003), QStringLiteral("Adds grain"));

    w->frame()->close();
    EXPECT_FALSE(w->frame()->isVisible());
    EXPECT_EQ(app.plugin_info_window(), w) << "closing only hides";
    app.do_command(761);
    EXPECT_EQ(app.plugin_info_window(), w);
    EXPECT_TRUE(w->frame()->isVisible());
    // The selection outlives hiding because the same list widget comes back; a rebuilt form would
    // also leave this pointer dangling.
    EXPECT_EQ(list->currentRow(), 1);
}

TEST(PreferencesCommand, MadeOnceAndShownAgain) {
    KaldraApp app;
    app.do_command(112);
    PreferencesDialog* first = app.preferences_dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    first->close();
    app.do_command(112);
    // The same pointer shows that the second command reused the closed dialog, which therefore
    // must not delete itself on close.
    EXPECT_EQ(app.preferences_dialog(), first);
    EXPECT_TRUE(first->isVisible());
}
