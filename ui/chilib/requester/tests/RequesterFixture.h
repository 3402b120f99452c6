// Shared set-up of the requester tests: a folder of small files, a private
// folder memory, a scripted dialog runner and recorded alerts.
#pragma once
#include <filesystem>
#include <functional>

#include "AlertHandler.h"
#include "FileRequester.h"
#include "QORFileDialog.h"
#include "QORStringSet.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"

// Stands in for the modal loop. Title and folder are noted before the script runs, so they show
// how the requester set the dialog up and not what the script did to it.
struct ScriptedFileDialogs : FileDialogRunner {
    // Without a script of its own, a test's dialog is cancelled.
    std::function<int(QORFileDialog&)> script = [](QORFileDialog&) { return int(QDialog::Rejected); };
    int runs = 0;
    QString title, started_in;
    int run(QORFileDialog& d) override {
        ++runs;
        title = d.windowTitle();
        started_in = d.directory().absolutePath();
        return script(d);
    }
};

struct RequesterFixture : ::testing::Test {
    TempFolder dir;
    QORStringSetToString memory{QORString("/")};
    ScriptedFileDialogs dialogs;
    RecordingAlerts alerts;
    // Declared after alerts because it holds its address; members are destroyed in reverse order,
    // so the handler goes first.
    ScopedAlertHandler scoped_alerts{&alerts};

    void SetUp() override {
        // A requester given no folder therefore opens in "sub" until a choice is remembered.
        memory.set_fallback(QORString(dir.file("sub").c_str()));
        set_requester_folder_memory(&memory);
        set_file_dialog_runner(&dialogs);
        dir.write("a.tif", "a");
        dir.write("b.TIF", "b");
        dir.write("notes.txt", "n");
        std::filesystem::create_directory(dir.file("sub"));
        std::filesystem::create_directory(dir.file("shot.scene"));
    }
    void TearDown() override {
        // Both globals point at members of this fixture and must be cleared before it is
        // destroyed.
        set_file_dialog_runner(nullptr);
        set_requester_folder_memory(nullptr);
    }
    QString in_dir(const char* leaf) const { return QString::fromStdString(dir.file(leaf)); }
    // Types a name and presses OK, as a person would.
    void choose(const QString& name) {
        // The name is captured by value, since the script runs long after choose has returned. On
        // a new dialog result() stays Rejected when accept refuses the name.
        dialogs.script = [name](QORFileDialog& d) {
            d.selectFile(name);
            d.accept();
            return d.result();
        };
    }
};
