/*
 * Checks the records that describe plug-ins: their stored form, the file paths derived from a
 * plug-in's folder, and the loading of its shared objects. A record needs a class registry, known
 * dependants and a location inside a registered plug-in folder before it loads anything. It then
 * loads the core object and, in an interactive run, the user interface object too, and each
 * receives the record's registry. The loading tests work on copies in a temporary folder, ask the
 * dynamic linker what is loaded, and read warnings through a replaced event log writer.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ClassManager.h"
#include "DLLModule.h"
#include "Diagnostics.h"
#include "Dict.h"
#include "MessageCatalogue.h"
#include "NoLibraryLoads.h"
#include "ProcessEnv.h"
#include "QORClass.h"
#include "QORDLL.h"
#include "QORStringList.h"
#include "Settings.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncBinary.h"
#include "TypeEncTextNoSpc.h"
#include "fake_streams.h"
#include "support/CodecTestSupport.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Logged {
    int priority;
    std::string text;
};
std::vector<Logged> logged;
void record_event(const char*, int priority, const char* text) { logged.push_back({priority, text}); }

// Returns the texts of the warnings in the order they were logged, so a test can compare the whole
// list and notice extra ones.
std::vector<std::string> warnings() {
    std::vector<std::string> w;
    for (const Logged& l : logged)
        if (l.priority == LOG_WARNING) w.push_back(l.text);
    return w;
}

// A handle on a shared object only when it is already loaded.
void* loaded_library(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD); }

// F is a function pointer type such as int (*)(). dlsym gives null for an unknown name, and the
// tests call the result at once, so the names must match what the test plug-ins export.
template <class F>
F symbol(void* handle, const char* name) {
    return reinterpret_cast<F>(::dlsym(handle, name));
}

// Each test copies the built plug-ins into a plug-in folder of its own, so that
// every test loads fresh copies whose counters start at 0.
class PluginLoading : public testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        set_event_log_writer(&record_event);
        // The interactive setting, the folder list and the log writer are shared by the whole
        // process. TearDown puts the setting back and clears the other two, so no test depends on
        // the one before it.
        was_interactive_ = is_interactive();
        plugins_ = tmp_.file("plugins");
        fs::create_directories(plugins_);
        add_plugin_folder(plugins_.c_str());
    }
    void TearDown() override {
        clear_plugin_folders();
        set_interactive(was_interactive_);
        set_event_log_writer(nullptr);
    }

    // Copies built files into <plug-in folder>/<folder>; returns the folder.
    std::string install(const std::string& folder, const std::vector<std::string>& built,
                        const std::string& under = "") {
        // Passing another root places a plug-in outside the registered folder, which the refusal
        // tests need.
        const std::string root = under.empty() ? plugins_ : under;
        const std::string dir = root + "/" + folder;
        fs::create_directories(dir);
        for (const std::string& f : built) {
            const std::string source = std::string(QORLIB_TEST_PLUGINS) + "/" + f;
            // Only the file name is kept, so "testplug/testplug.so" ends up directly in dir.
            // copy_file throws if the target exists, so one test cannot install twice into the
            // same folder.
            fs::copy_file(source, dir + "/" + fs::path(f).filename().string());
        }
        return dir;
    }
    // The last part of the folder has to be "testplug", because the names of the shared objects
    // are derived from it.
    std::string install_testplug(const std::string& folder = "testplug") {
        return install(folder, {"testplug/testplug.so", "testplug/testplug_ui.so"});
    }

    // Gives a record the two things a load needs at least: a location and a class registry.
    static std::unique_ptr<QORDLL> record_for(const std::string& location) {
        auto rec = std::make_unique<QORDLL>();
        rec->set_location(location.c_str());
        rec->set_classes(new ClassManager);
        return rec;
    }

    TempFolder tmp_;
    std::string plugins_;
    bool was_interactive_ = false;
};

}  // namespace

// ---- stored form ----

TEST(DLLRecord, ReadsWhatEachStreamVersionHolds) {
    // The versions lie on both sides of each change in the format: 120 brings the dependants, 150
    // the user interface flag and 152 the extra names.
    struct Case {
        int version;
        bool has_ui;
        bool dependants;
        bool extra_names;
    } cases[] = {
        {119, false, false, false}, {120, false, true, false}, {149, false, true, false},
        {150, true, true, false},   {151, true, true, false},  {152, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto* classes = new ClassManager;
        auto* table = new QORStringintDict;
        auto* deps = new QORStringList;
        deps->add("base");
        auto* extra = new QORStringList;
        extra->add("more");
        // Each text is its length followed by its characters, and a length of -1 stands for a null
        // text. The number 7 ends the info part, and the name table and the class registry follow.
        std::vector<fake::Token> tokens = {4, fake::Chars{"desc"}, 3, fake::Chars{"not"}, -1, 7,
                                           fake::Ref{table}, fake::Ref{classes}};
        // The flag comes ahead of the dependants in the stream although it was introduced in a
        // later version, so the order of these checks matters.
        if (c.version >= 150) tokens.emplace_back(1);
        if (c.version >= 120) {
            // A 1 announces that a dependants list follows.
            tokens.emplace_back(1);
            tokens.emplace_back(fake::Ref{deps});
        }
        if (c.version >= 152) tokens.emplace_back(fake::Ref{extra});
        fake::IStream in(tokens, c.version);
        QORDLL rec(in);
        EXPECT_EQ(in.error(), 0);
        // Nothing may be left over: a reader that took a field too few or too many for the version
        // would misread whatever comes next.
        EXPECT_EQ(in.left(), 0u);
        EXPECT_EQ(rec.info().description, "desc");
        EXPECT_EQ(rec.info().notice, "not");
        EXPECT_TRUE(rec.info().extra_text.is_null());
        EXPECT_EQ(rec.info().number, 7);
        EXPECT_EQ(rec.name_table(), table);
        EXPECT_EQ(rec.classes(), classes);
        EXPECT_EQ(rec.has_ui(), c.has_ui);
        EXPECT_EQ(rec.dependants() != nullptr, c.dependants);
        ASSERT_NE(rec.extra_names(), nullptr);
        // Versions without extra names still give an empty list, so callers need no null check
        // after a read.
        EXPECT_EQ(rec.extra_names()->count(), c.extra_names ? 1 : 0);
        EXPECT_TRUE(rec.location().is_empty());
        EXPECT_FALSE(rec.loaded());
        // A list that was not put into the stream never reached the record, so the test has to
        // delete it.
        if (!c.dependants) delete deps;
        if (!c.extra_names) delete extra;
    }
}

TEST(DLLRecord, NoDependantsIsStoredAsAZeroFlag) {
    // Three null texts, the number -1, no table, no classes, the user interface flag at 0, the
    // dependants flag at 0, and a null list of extra names.
    fake::IStream in({-1, -1, -1, -1, fake::Ref{nullptr}, fake::Ref{nullptr}, 0, 0, fake::Ref{nullptr}}, 152);
    QORDLL rec(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(rec.dependants(), nullptr);
    ASSERT_NE(rec.extra_names(), nullptr);  // never null after reading
    EXPECT_EQ(rec.classes(), nullptr);

    fake::OStream out;
    rec.storer(out);
    // info (three null texts and the number), table, classes, has_ui, no dependants, extra names.
    const std::vector<fake::Token> expected = {-1, -1, -1, -1, fake::Ref{nullptr}, fake::Ref{nullptr}, 0, 0,
                                               fake::Ref{rec.extra_names()}};
    // The output differs from the input in its last token: reading replaced the null extra names
    // with an empty list, and that list is now written.
    EXPECT_EQ(out.tokens, expected);
}

TEST(DLLRecord, RoundTripsThroughBothCodecs) {
    QORDLL rec;
    rec.info().description = "Paint tools";
    rec.info().notice = "(c) the makers";
    rec.info().number = 12;
    rec.set_has_ui(true);
    rec.set_classes(new ClassManager);
    auto* table = new QORStringintDict;
    table->set("brush", 3);
    rec.set_name_table(table);
    auto* deps = new QORStringList;
    deps->add("core");
    deps->add("ui kit");
    rec.set_dependants(deps);
    rec.extra_names()->add("extra");
    // Set so that the check at the end can show that it does not come back.
    rec.set_location("/somewhere/paint");

    const int classes = ClassManager::instance()->count();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string bytes = binary ? encoded<TypeEncBinary>([&](QOROStream& o) { o << &rec; })
                                   : encoded<TypeEncTextSpaced>([&](QOROStream& o) { o << &rec; });
        // The object and the error code are declared out here because each decoder is gone at the
        // end of its branch.
        std::unique_ptr<QORObject> back;
        int error = 0;
        if (binary) {
            Decoding<TypeDecBinary> in(bytes, classes);
            // The version has to be set before the read, since it decides which of the optional
            // fields are taken from the stream.
            in.dec.set_version(152);
            back.reset(in.dec.read_object(QORDLL::descriptor()));
            error = in.dec.error();
        } else {
            Decoding<TypeDecTextSpaced> in(bytes);
            in.dec.set_version(152);
            back.reset(in.dec.read_object(QORDLL::descriptor()));
            error = in.dec.error();
        }
        EXPECT_EQ(error, 0);
        // The cast gives null for a null object as well, so a failed read stops at the next line
        // instead of crashing.
        auto* r = dynamic_cast<QORDLL*>(back.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->info().description, "Paint tools");
        EXPECT_EQ(r->info().notice, "(c) the makers");
        // This text was not set above, so the value that a new record starts with is what was
        // stored and read back.
        EXPECT_EQ(r->info().extra_text, "unknown");
        EXPECT_EQ(r->info().number, 12);
        EXPECT_TRUE(r->has_ui());
        ASSERT_NE(r->classes(), nullptr);
        ASSERT_NE(r->name_table(), nullptr);
        ASSERT_NE(r->name_table()->find("brush"), nullptr);
        EXPECT_EQ(r->name_table()->find("brush")->value, 3);
        ASSERT_NE(r->dependants(), nullptr);
        EXPECT_EQ(r->dependants()->nth(1), "ui kit");
        EXPECT_EQ(r->extra_names()->nth(0), "extra");
        // The location is never stored: a record from a stream loads nothing.
        EXPECT_TRUE(r->location().is_empty());
    }
}

TEST(DLLRecord, UsageRecordsRoundTripAndListsKeepOnlyUsages) {
    QORDLLUsageList list;
    auto* usage = new QORDLLUsage;
    usage->info.description = "vector paint";
    usage->name = "vector";
    usage->names.append("CNodeVector");
    usage->names.append("VectorColumn");
    // Set to true so that a false after reading proves that the flag was not carried over.
    usage->flag = true;
    list.usages().append(usage);

    const std::string bytes = encoded<TypeEncBinary>([&](QOROStream& o) { o << &list; });
    Decoding<TypeDecBinary> in(bytes, ClassManager::instance()->count());
    in.dec.set_version(152);
    std::unique_ptr<QORObject> back(in.dec.read_object(QORDLLUsageList::descriptor()));
    EXPECT_EQ(in.dec.error(), 0);
    auto* l = dynamic_cast<QORDLLUsageList*>(back.get());
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->usages().count(), 1);
    auto* u = dynamic_cast<QORDLLUsage*>(l->usages().nth(0));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->info.description, "vector paint");
    EXPECT_EQ(u->name, "vector");
    ASSERT_EQ(u->names.size, 2);
    EXPECT_EQ(u->names[1], "VectorColumn");
    EXPECT_FALSE(u->flag);  // not stored

    // A stored list that holds something else gives only its usage records.
    // (An owning list of two objects; the list takes them.)
    fake::IStream mixed_in({1, 2, fake::Ref{new QORString("stray")}, fake::Ref{new QORDLLUsage}}, 152);
    QORDLLUsageList read(mixed_in);
    EXPECT_EQ(mixed_in.error(), 0);
    ASSERT_EQ(read.usages().count(), 1);
    EXPECT_NE(dynamic_cast<QORDLLUsage*>(read.usages().nth(0)), nullptr);
}

TEST(DLLRecord, KnownListStartsEmptyAndLookupFindsNothing) {
    init_dll_manager();
    QORLinkedList* list = known_dlls();
    ASSERT_NE(list, nullptr);
    // Expects that no test run earlier in the same process has added to the list.
    EXPECT_TRUE(list->is_empty());
    // A second call must keep the existing list, since others may already hold a pointer to it.
    init_dll_manager();
    EXPECT_EQ(known_dlls(), list);
    EXPECT_EQ(find_dll("anything"), nullptr);
}

// ---- module paths ----

TEST(DLLModulePaths, NameAndObjectsComeFromTheFolder) {
    // The name is the last part of the folder without a trailing slash or an extension, while the
    // paths keep the folder as it is written: "vector.plugin/" gives the name "vector" but files
    // inside "vector.plugin". Backslashes count as separators too and are kept in the result.
    struct Case {
        const char* location;
        const char* name;
        const char* core;
        const char* ui;
    } cases[] = {
        {"/opt/kaldra/plugins/vector", "vector", "/opt/kaldra/plugins/vector/vector.so",
         "/opt/kaldra/plugins/vector/vector_ui.so"},
        {"/opt/kaldra/plugins/vector.plugin/", "vector", "/opt/kaldra/plugins/vector.plugin/vector.so",
         "/opt/kaldra/plugins/vector.plugin/vector_ui.so"},
        {"C:\\plugins\\ink", "ink", "C:\\plugins\\ink\\ink.so", "C:\\plugins\\ink\\ink_ui.so"},
    };
    for (const Case& c : cases) {
        DLLModule m(c.location);
        EXPECT_EQ(m.name(), c.name);
        EXPECT_EQ(m.core_path(), c.core);
        EXPECT_EQ(m.ui_path(), c.ui);
    }
}

// ---- loading ----

TEST_F(PluginLoading, WithoutAClassRegistryNothingIsTouched) {
    const std::string dir = install_testplug();
    // Built by hand because record_for would add the class registry that has to be absent here.
    QORDLL rec;
    rec.set_location(dir.c_str());
    EXPECT_FALSE(rec.load());
    EXPECT_FALSE(rec.loaded());
    EXPECT_EQ(loaded_library(dir + "/testplug.so"), nullptr);
    EXPECT_TRUE(logged.empty());
}

TEST_F(PluginLoading, AnUnknownDependantFailsAtOnce) {
    const std::string dir = install_testplug();
    auto rec = record_for(dir);
    auto* deps = new QORStringList;
    deps->add("base");
    rec->set_dependants(deps);
    EXPECT_FALSE(rec->load());
    EXPECT_EQ(warnings(), std::vector<std::string>{"Failed to find dependant DLL .\n"});
    // The dependants are checked before any shared object is opened.
    EXPECT_EQ(loaded_library(dir + "/testplug.so"), nullptr);
}

TEST_F(PluginLoading, WithoutTheInterfaceOnlyTheCoreIsLoaded) {
    set_interactive(false);
    const std::string dir = install_testplug();
    auto rec = record_for(dir);
    ASSERT_TRUE(rec->load());
    EXPECT_TRUE(rec->loaded());
    // A successful lookup adds a reference to the library, which the dlclose at the end gives
    // back. Without that, the object would stay loaded after the test.
    void* core = loaded_library(dir + "/testplug.so");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(symbol<int (*)()>(core, "testplug_calls")(), 1);
    // The plug-in got the record's own registry and not the one shared by the process.
    EXPECT_EQ(symbol<ClassManager* (*)()>(core, "testplug_classes")(), rec->classes());
    EXPECT_EQ(loaded_library(dir + "/testplug_ui.so"), nullptr);
    EXPECT_TRUE(logged.empty());
    ::dlclose(core);
}

// Data from other processes reads under NoLibraryLoads: a class whose plug-in
// is not loaded yet gives no object and leaves the library alone.
TEST_F(PluginLoading, NoLibraryLoadsKeepsReadsFromLoadingThePlugin) {
    set_interactive(false);
    const std::string dir = install_testplug();
    auto rec = record_for(dir);
    // The descriptor has no read function but is tied to the record, so reading an object through
    // it is what triggers the load.
    ClassDescriptor lazy("LazyPluginClass", "QORObject", nullptr, 100, nullptr);
    lazy.set_dll(rec.get());
    fake::IStream in({});
    // Both reads may print to standard error. The text is captured to keep it out of the test
    // output and is not checked.
    testing::internal::CaptureStderr();
    {
        // The ban lasts as long as the guard exists, so it ends with this block.
        NoLibraryLoads guard;
        EXPECT_TRUE(NoLibraryLoads::active());
        EXPECT_EQ(lazy.read_object(in), nullptr);
    }
    EXPECT_FALSE(NoLibraryLoads::active());
    EXPECT_FALSE(rec->loaded());
    EXPECT_EQ(loaded_library(dir + "/testplug.so"), nullptr);
    // Clears whatever error the refused read left, so the second read starts with the stream in
    // order.
    in.set_error(0);
    // The result is ignored: what counts is that the same call, without the guard, loads the
    // plug-in.
    lazy.read_object(in);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rec->loaded());
    if (void* core = loaded_library(dir + "/testplug.so")) ::dlclose(core);
}

TEST_F(PluginLoading, InteractiveLoadsBothOnceAndAgainAnswersLoaded) {
    set_interactive(true);
    const std::string dir = install_testplug();
    auto rec = record_for(dir);
    ASSERT_TRUE(rec->load());
    ASSERT_TRUE(rec->load());  // already loaded: nothing runs again
    void* core = loaded_library(dir + "/testplug.so");
    void* ui = loaded_library(dir + "/testplug_ui.so");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(ui, nullptr);
    // The counter is still 1 after two calls to load, so the entry point ran once. The same holds
    // for the user interface object.
    EXPECT_EQ(symbol<int (*)()>(core, "testplug_calls")(), 1);
    EXPECT_EQ(symbol<int (*)()>(ui, "testplug_ui_calls")(), 1);
    EXPECT_EQ(symbol<ClassManager* (*)()>(ui, "testplug_ui_classes")(), rec->classes());
    ::dlclose(ui);
    ::dlclose(core);
}

TEST_F(PluginLoading, DebugSettingReportsEachLoadOnStandardOutput) {
    set_interactive(true);
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        ScopedDefault setting("*.DebugDLLLoad", debug ? "1" : "0");
        // Each pass needs a folder of its own, since the files of the first are still there, but
        // both folders must end in "testplug" for the objects to be found.
        const std::string dir = install_testplug(debug ? "testplug" : "quiet/testplug");
        auto rec = record_for(dir);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(rec->load());
        const std::string out = testing::internal::GetCapturedStdout();
        // The core is reported before the user interface, each with the folder and not the path of
        // the object. With the setting at 0 nothing is printed.
        EXPECT_EQ(out, debug ? "DLL loaded: " + dir + ".\nDLL loaded with ui: " + dir + ".\n" : "");
    }
}

TEST_F(PluginLoading, ThePluginsMessagesBecomeAvailable) {
    const std::string dir = install_testplug();
    // The temporary stream closes the file at the end of this statement, so the catalogue is
    // complete on disk before the load looks for it. The domain in the text has to match the part
    // before the slash in the lookup below.
    std::ofstream(dir + "/testplugmsg.msg") << "@domain \"testplugmsg\"\nHello \"Hello from the plug-in\"\n";
    auto rec = record_for(dir);
    ASSERT_TRUE(rec->load());
    std::unique_ptr<MessageText> text(message_lookup("testplugmsg/Hello"));
    ASSERT_NE(text, nullptr);
}

TEST_F(PluginLoading, NothingIsLoadedFromOutsideThePluginFolders) {
    set_interactive(true);
    // Outside every plug-in folder.
    const std::string outside = install("testplug", {"testplug/testplug.so", "testplug/testplug_ui.so"},
                                        tmp_.file("elsewhere"));
    // Inside, but the shared object is a link to a file outside.
    const std::string linked = plugins_ + "/linked";
    fs::create_directories(linked);
    // The link itself sits inside the plug-in folder under the expected name, so comparing the
    // path as written would accept it. Links have to be resolved before the check.
    fs::create_symlink(outside + "/testplug.so", linked + "/linked.so");
    // A plug-in folder named by a relative path, a location that climbs out.
    const std::string climbing = plugins_ + "/../elsewhere/testplug";

    struct Case {
        std::string location;
        // For the link and the climbing path this is the real file outside, because that is what
        // the linker would have loaded.
        std::string checked;  // must stay unloaded
    } cases[] = {
        {outside, outside + "/testplug.so"},
        {linked, outside + "/testplug.so"},
        {climbing, outside + "/testplug.so"},
        {"", outside + "/testplug.so"},  // as read from a stream
        {plugins_ + "/absent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Entries from the previous row would otherwise be counted among this row's warnings.
        logged.clear();
        auto rec = record_for(c.location);
        EXPECT_FALSE(rec->load());
        EXPECT_FALSE(rec->loaded());
        // The warning repeats the location as it was given, not in its resolved form, and there is
        // exactly one for each refusal.
        EXPECT_EQ(warnings(), std::vector<std::string>{"Failed to load DLL from '" + c.location + "'.\n"});
        // The absent plug-in has no file that could have been loaded.
        if (!c.checked.empty()) {
            EXPECT_EQ(loaded_library(c.checked), nullptr);
        }
    }
}

TEST_F(PluginLoading, TheSettingNamesFurtherPluginFolders) {
    const std::string other = tmp_.file("configured");
    // other is not registered by the fixture, so at first this plug-in counts as lying outside.
    const std::string dir = install("testplug", {"testplug/testplug.so"}, other);
    {
        auto rec = record_for(dir);
        EXPECT_FALSE(rec->load());
    }
    // Folders are separated by semicolons, the space after one is ignored, and a folder that does
    // not exist does not spoil the rest. The setting is made after the fixture's setup and still
    // works, so it is read when a plug-in is loaded.
    ScopedDefault setting("*.dll_paths", ("/nonexistent; " + other).c_str());
    auto rec = record_for(dir);
    EXPECT_TRUE(rec->load());
}

TEST_F(PluginLoading, ACoreWithoutItsEntryPointIsNotLoaded) {
    const std::string dir = install("noentry", {"noentry/noentry.so"});
    auto rec = record_for(dir);
    EXPECT_FALSE(rec->load());
    EXPECT_FALSE(rec->loaded());
    // The object has to be opened to look for its entry point, so a failed search must close it or
    // it would stay in the process.
    EXPECT_EQ(loaded_library(dir + "/noentry.so"), nullptr);  // closed again
    // Unlike a refused location, this failure leaves no warning in the event log, so the caller
    // learns of it from the return value.
    EXPECT_TRUE(warnings().empty());
}
