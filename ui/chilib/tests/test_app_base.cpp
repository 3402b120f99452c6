// The application base: command codes and objects, dynamic menu codes, web
// requests, preference paths and the pump's update rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AppTestSupport.h"
#include "CapturedStderr.h"
#include "DynamicMenuManager.h"
#include "FakeMenuModel.h"
#include "FakePlatformApp.h"
#include "FakeScreenInfo.h"
#include "FileUtils.h"
#include "GraphicKeyEvent.h"
#include "MainMenu.h"
#include "ProcessEnv.h"
#include "QORApp.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "Settings.h"

namespace {

// The portable layer with the documents it would open recorded.
struct PortableApp : QORApp_PBC {
    std::vector<std::string> opened;
    bool open_document(const QORString& path) override {
        opened.push_back(path.c_str());
        return true;
    }
};

struct CountingCommand : QORAppCommand {
    int runs = 0;
    bool enabled = true;
    void execute(QORApp_PBC&) override { ++runs; }
    bool is_enabled() const override { return enabled; }
};

// Fetches the wording through the catalogue, so the alert counts below do not depend on the exact
// text of a message.
std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace

TEST(CommandCodes, IdentifierTable) {
    CommandIdTable t;
    // One new id, one id that the main table already has, and the end marker. The marker is not
    // counted, so the size grows from 100 to 102.
    static const CommandIdTable::Pair extra[] = {{55999, 77}, {51084, 999}, {-1, -1}};
    EXPECT_EQ(t.code_for(51084), -1);  // no table
    t.merge(main_command_pairs().data());
    EXPECT_EQ(t.pairs(), main_command_pairs().data());  // used in place
    EXPECT_EQ(t.size(), 100);
    // Ids 56000 to 56999 become codes by subtracting 54000, giving 2000 to 2999. The cases take
    // both ends of that range, ids outside it, and ids that the table has to supply.
    struct Case {
        int id, code;
    } cases[] = {{56000, 2000}, {56999, 2999}, {55999, -1}, {57607, -1}, {51084, 207}, {51001, 107},
                 {51031, 114},  {4040, 760},   {12345, -1}, {57666, 51077}};
    for (const Case& c : cases) EXPECT_EQ(t.code_for(c.id), c.code) << c.id;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(t.code_for(51100 + k), 520 + k);
    t.merge(extra);
    EXPECT_EQ(t.size(), 102);
    EXPECT_EQ(t.code_for(55999), 77);
    EXPECT_EQ(t.code_for(51084), 207);  // the first match wins
    // The appended pairs follow the first hundred, at indexes 100 and 101, and the end marker
    // moves to index 102.
    EXPECT_EQ(t.pairs()[100], (CommandIdTable::Pair{55999, 77}));
    EXPECT_EQ(t.pairs()[102], (CommandIdTable::Pair{-1, -1}));
}

TEST(CommandCodes, CommandObjectsAndHelpPages) {
    PortableApp app;
    CountingCommand first, second;
    EXPECT_TRUE(app.register_command(&first, 712));
    // The refused registration must leave the first command in place, which the run counts below
    // confirm.
    EXPECT_FALSE(app.register_command(&second, 712));
    EXPECT_EQ(app.find_command(712), &first);
    app.do_command(712);
    app.do_command(713);  // no command object: nothing
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
    // Neither code has a command object here; do_command() answers them itself by opening a page
    // below the program folder.
    app.do_command(51075);
    app.do_command(51078);
    const std::string folder = program_folder().c_str();
    EXPECT_EQ(app.opened, (std::vector<std::string>{"file:" + folder + "/manual/Intro.html",
                                                    "file:" + folder + "/tutorial/tutorial.html"}));
}

TEST(CommandCodes, DynamicCodesEndAtTheThousandth) {
    FakeMenuModel model;
    model.menus.push_back({"&File", {}});
    DynamicMenuManager& mgr = DynamicMenuManager::instance();
    // The manager is shared by the whole process and now points at a local model, so the test has
    // to detach it again at its end.
    mgr.set_ready(&model);
    mgr.add_point(77, 0, 0);
    PortableApp app;
    app.initialise();
    CountingCommand cmd;
    // Codes count up from 2000 whatever is added: an item, then a separator, then an item whose
    // insertion point does not exist. The last uses up 2002 without reaching the menu.
    EXPECT_EQ(app.add_menu_item(&cmd, "first", 77), 2000);
    EXPECT_EQ(app.find_command(2000), &cmd);
    EXPECT_EQ(app.add_menu_separator(77), 2001);
    EXPECT_EQ(app.add_menu_item(&cmd, "nowhere", 78), 2002);  // unknown point: no command
    EXPECT_EQ(app.find_command(2002), nullptr);
    // Takes codes 2003 to 2999. With the three above, all thousand are used, but one was never
    // inserted, so the menu holds 999 entries.
    for (int i = 3; i < 1000; ++i) EXPECT_EQ(app.add_menu_item(&cmd, "item", 77), 2000 + i);
    const int items = model.item_count(0);
    EXPECT_EQ(items, 999);
    // With the range used up both calls give 0, and nothing is added to the menu or registered
    // under 0.
    EXPECT_EQ(app.add_menu_item(&cmd, "one too many", 77), 0);
    EXPECT_EQ(app.add_menu_separator(77), 0);
    EXPECT_EQ(model.item_count(0), items);
    EXPECT_EQ(app.find_command(0), nullptr);
    // Greyed while its command is disabled, by the update of all windows.
    cmd.enabled = false;
    // The refresh asks about menu id 56000, which stands for code 2000, and finds its command
    // disabled.
    app.update_all_windows();
    EXPECT_FALSE(model.is_enabled(56000));
    app.rename_menu_item(2000, "renamed");
    EXPECT_EQ(model.item_text(0, 0), "renamed");
    app.remove_menu_item(2000);
    EXPECT_EQ(model.item_count(0), items - 1);
    mgr.set_ready(nullptr);
}

TEST(WebRequest, EscapingAndTheService) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a b/c", "a%20b%2fc"},
                 {"Az09-._", "Az09-._"},
                 {"a\\b", "a%5cb"},
                 {"", ""},
                 {"&=?%", "%26%3d%3f%25"},
                 {"\xc3\xa9", "%c3%a9"}};
    // Covers characters kept as they are, separators, a backslash, the percent sign itself and an
    // empty string. The last case is one character in two UTF-8 bytes, each escaped on its own in
    // lower-case hex.
    for (const Case& c : cases) EXPECT_STREQ(QORApp_PBC::escape_for_url(c.in).c_str(), c.out) << c.in;

    PortableApp app;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    set_task_name("Kaldra");
    {
        ScopedDefault service("*.KuvraCGIURL", "https://example.org/cgi");
        app.open_web_request("a b/c", "");
    }
    ASSERT_EQ(app.opened.size(), 1u);
    // The user name depends on the machine, so the expected address is built with the same
    // escaping function instead of a fixed text.
    const std::string user = QORApp_PBC::escape_for_url(user_name()).c_str();
    EXPECT_EQ(app.opened[0], "https://example.org/cgi?app=Kaldra&user=" + user + "&action=a%20b%2fc&param=");
    {
        ScopedDefault none("*.KuvraCGIURL", "");
        app.open_web_request("OpenCoverSheet", "x");
    }
    EXPECT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(alerts.count(text_of("chilib/NoWebCGIScript")), 1);
    // Only web addresses are opened.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "https:/x",
                             "https://", "https://a b/", "example.org/cgi"};
    // Each address fails for its own reason, such as another scheme, a single slash, nothing after
    // the scheme, a space, or no scheme at all. Each adds one alert, hence 1 + 7 in total.
    for (const char* base : refused) {
        ScopedDefault service("*.KuvraCGIURL", base);
        app.open_web_request("OpenCoverSheet", "x");
    }
    EXPECT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(alerts.count(text_of("chilib/NoWebCGIScript")), 1 + 7);
    {
        // The scheme is compared without regard to case, and the address is passed on as written.
        // In the parameter the spaces, backslash, ampersand and equals sign are all escaped.
        ScopedDefault service("*.KuvraCGIURL", "HTTP://intranet/cgi");
        app.open_web_request("OpenCoverSheet", "Scene \\ 1&x=2");
    }
    ASSERT_EQ(app.opened.size(), 2u);
    EXPECT_EQ(app.opened[1], "HTTP://intranet/cgi?app=Kaldra&user=" + user + "&action=OpenCoverSheet&param=Scene%20%5c%201%26x%3d2");
}

TEST(PrefsPaths, CachedCreatedAndRefused) {
    // Points the configuration folder at a temporary one for the length of the test, so the user's
    // own preferences are not touched.
    ScopedPrefsHome home;
    QORApp_PBC::set_app_name("Kaldra");
    PortableApp app;
    const std::string folder = home.folder.path + "/kaldra/Kaldra";
    EXPECT_STREQ(app.prefs_path(false).c_str(), (folder + "/Kaldra.pref").c_str());
    // The second call is answered from the cached path and must agree with the first.
    EXPECT_STREQ(app.prefs_path(false).c_str(), (folder + "/Kaldra.pref").c_str());
    EXPECT_FALSE(file_exists(folder.c_str()));  // nothing made without create
    EXPECT_STREQ(app.prefs_path(true).c_str(), (folder + "/Kaldra.pref").c_str());
    EXPECT_TRUE(is_directory(folder.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0002, 0u);  // never world-writable
    EXPECT_STREQ(app.exts_mapping_path(true).c_str(), (folder + "/Kaldra.exts_to_path_mapping").c_str());

    // A folder that cannot be made (a file is in the way, root or not).
    const std::string blocked = home.folder.write("blocked", "x");
    ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    // The two paths treat the same failure differently: the preference path is still given, while
    // the mapping path is empty. Each call raises its own alert, which makes two.
    EXPECT_STREQ(app.prefs_path(true).c_str(), (blocked + "/kaldra/Kaldra/Kaldra.pref").c_str());
    EXPECT_STREQ(app.exts_mapping_path(true).c_str(), "");
    EXPECT_EQ(alerts.texts.size(), 2u);
    EXPECT_NE(alerts.texts[0].find(blocked + "/kaldra/Kaldra"), std::string::npos);
    ::setenv("XDG_CONFIG_HOME", home.folder.path.c_str(), 1);
}

TEST(PrefsPaths, MappingWrittenAtQuitAndReadAtStart) {
    ScopedPrefsHome home;
    QORApp_PBC::set_app_name("Kaldra");
    {
        // This object must be destroyed before the next one is initialised; its destructor frees
        // the process-wide slot, and otherwise the second would be reported as a duplicate.
        PortableApp app;
        app.initialise();
        ASSERT_NE(app.exts_mapping(), nullptr);
        EXPECT_STREQ(app.exts_mapping()->fallback().c_str(), program_folder().c_str());
        QORStringSet tif("tif");
        app.exts_mapping()->set(tif, "/work/drawings");
        // The mapping is written here. quit() only drops it from memory, so calling quit() first
        // would leave nothing to save.
        EXPECT_TRUE(app.may_quit());
        app.quit();
        EXPECT_EQ(app.exts_mapping(), nullptr);
    }
    PortableApp again;
    again.initialise();
    // A newly built set with the same content finds the entry, so the lookup after reading does
    // not depend on the original object.
    QORStringSet tif("tif");
    EXPECT_STREQ(again.exts_mapping()->lookup(tif).c_str(), "/work/drawings");
}

TEST(AppObject, SecondObjectIsReportedAndTheFirstStays) {
    PortableApp first;
    first.initialise();
    PortableApp second;
    // The second object is reported on the error stream, but neither the instance pointer nor the
    // window host moves to it.
    const std::string err = stderr_of([&] { second.initialise(); });
    EXPECT_NE(err.find("Application object already created."), std::string::npos);
    EXPECT_EQ(QORApp_PBC::instance(), &first);
    EXPECT_EQ(window_host(), &first);
}

TEST(AppObject, PeriodicHookNeverReenters) {
    struct Periodic : PortableApp {
        int calls = 0;
        void periodic_hook() override {
            ++calls;
            // Without the guard this call would recurse without end.
            run_periodic_hook();  // from inside: refused
        }
    } app;
    double seconds = 0;
    std::function<void()> tick;
    // Stands in for the real timer by keeping the callback, so the test can fire it at will. It
    // captures locals by reference and is therefore taken out again right after use.
    QORApp_PBC::periodic_timer_starter() = [&](double s, std::function<void()> cb) {
        seconds = s;
        tick = std::move(cb);
    };
    app.start_periodic_timer();
    QORApp_PBC::periodic_timer_starter() = nullptr;
    EXPECT_EQ(seconds, 300.0);
    ASSERT_TRUE(tick);
    tick();
    tick();
    // Two ticks give two calls: the inner calls were refused, and the guard was released after the
    // first tick.
    EXPECT_EQ(app.calls, 2);
}

TEST(AppObject, InputFallbackGetsWhatNoWindowHandled) {
    // Answers true for what it was told to take, and records every call.
    struct Recording : InputFallbackHandler {
        int takes = 0;  // which operation answers true
        std::vector<std::string> calls;
        // Records the call before answering, so declined operations appear in the list too.
        bool note(int op, const char* what) {
            calls.push_back(what);
            return op == takes;
        }
        bool unhandled_key_event(GraphicKeyEvent&) override { return note(0, "key"); }
        bool unhandled_key_code(int) override { return note(1, "code"); }
        bool unhandled_key_up(GraphicKeyEvent&) override { return note(2, "up"); }
        bool unhandled_modifier_change(GraphicKeyEvent&) override { return note(3, "modifiers"); }
        bool unhandled_character(int) override { return note(4, "character"); }
    };
    PortableApp app;
    GraphicKeyEvent e;
    auto answers = [&] {
        // Elements of a braced list are evaluated from left to right, which fixes the order of
        // calls that the recorded list is compared with.
        return std::vector<bool>{app.forward_key_event(e), app.forward_key_code(65), app.forward_key_up(e),
                                 app.forward_modifier_change(e), app.forward_character('a')};
    };
    const std::vector<bool> none(5, false);
    EXPECT_EQ(answers(), none);  // before initialisation: no handler
    app.initialise();
    ASSERT_NE(app.input_fallback(), nullptr);
    EXPECT_EQ(answers(), none);  // the only implementation declines all five
    for (int op = 0; op < 5; ++op) {
        auto handler = std::make_unique<Recording>();
        handler->takes = op;
        // The application takes over the handler, so this plain pointer is good only until the
        // next one is set.
        Recording* seen = handler.get();
        app.set_input_fallback(std::move(handler));
        std::vector<bool> expected = none;
        expected[op] = true;
        EXPECT_EQ(answers(), expected) << op;
        EXPECT_EQ(seen->calls, (std::vector<std::string>{"key", "code", "up", "modifiers", "character"}));
    }
    // Quitting drops the handler, and forwarding must then answer false as it did before
    // initialisation.
    app.quit();
    EXPECT_EQ(app.input_fallback(), nullptr);
    EXPECT_EQ(answers(), none);
}

TEST(MessagePump, UpdateRules) {
    FakePlatformApp platform;
    QORApp app(&platform);
    EXPECT_EQ(platform.listener, &app);
    CountingUpdatable model;
    // The last column is a running total. Only two steps add to it: the trigger while updates are
    // pending, and the paint during which a canvas painted. The paint after that adds nothing
    // because the update cleared the canvas flag, and the final one is not pending.
    struct Step {
        bool pending;
        PumpEventKind kind;
        bool canvas_paints;
        int updates;  // after the step
    } steps[] = {
        {false, PumpEventKind::kTrigger, false, 0}, {true, PumpEventKind::kTrigger, false, 1},
        {true, PumpEventKind::kOther, false, 1},    {true, PumpEventKind::kPaint, false, 1},
        {true, PumpEventKind::kPaint, true, 2},     {true, PumpEventKind::kPaint, false, 2},
        {false, PumpEventKind::kPaint, true, 2},
    };
    int i = 0;
    for (const Step& s : steps) {
        app.set_updates_pending(s.pending);
        platform.dispatch(s.kind, [&] {
            if (s.canvas_paints) app.set_canvas_painted();
        });
        EXPECT_EQ(model.updates, s.updates) << "step " << i++;
    }
    // Idle: the first idle call after a message updates, later ones do not.
    app.set_updates_pending(true);
    platform.dispatch(PumpEventKind::kTrigger);
    // Read after the dispatch, because the trigger has already caused an update of its own as well
    // as resetting the idle count.
    const int before = model.updates;
    platform.listener->idle();
    platform.listener->idle();
    EXPECT_EQ(model.updates, before + 1);
    // Passing 0 directly bypasses the counter, so this updates once more and brings the total to
    // before + 2.
    EXPECT_EQ(app.on_idle(0), 0);
    EXPECT_EQ(model.updates, before + 2);
    // The pending flag lives in the shared registry, so it is cleared for the tests that follow.
    app.set_updates_pending(false);
}

TEST(AppMessages, KeysAreInTheCatalogue) {
    // A key missing from the catalogue is expected to show up as a text containing "[Unknown".
    for (const char* key : {"chilib/URLOpenFail", "chilib/NoWebCGIScript", "chilib/FatalAbort", "chilib/FatalAbortTitle",
                            "base/TrueColourReq", "base/CantMakePrefsDir"})
        EXPECT_EQ(text_of(key).find("[Unknown"), std::string::npos) << key;
}

TEST(DisplayProbe, FewerThan24BitsAlerts) {
    FakePlatformApp platform;
    QORApp app(&platform);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    FakeScreenInfo screen;
    // The limit itself passes: 32 and 24 bits raise nothing, while 16 and 0 raise one alert each.
    for (int bits : {32, 24, 16, 0}) {
        screen.bits = bits;
        app.probe_display(screen);
    }
    EXPECT_EQ(alerts.count(text_of("base/TrueColourReq")), 2);
    EXPECT_EQ(alerts.texts.size(), 2u);
}
