// The application shell: 100,000 menu identifiers taken through the command
// table, the read-only filter and the code switch to a registered handler,
// beside QAction::trigger on actions connected to slots (Qt's own route from
// a menu item to its handler); and the colour preferences written and read
// back, beside QSettings in IniFormat holding the same values.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QSettings>
#include <QString>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "KaldraApp.h"
#include "KaldraColourPrefs.h"
#include "KaldraCommands.h"
#include "QORAppCommand.h"
#include "QORColour.h"
#include "bench_support.h"

namespace {

// With 17 identifiers the rotation runs through the list 5,882 times and then 6 identifiers
// further, so the first six get one command more than the rest.
constexpr int kCommands = 100000;

// The count stands in for real work: it keeps the handler's own cost close to nothing and lets the
// benchmark prove afterwards that the commands arrived.
class CountingCommand : public QORAppCommand {
public:
    void execute(QORApp_PBC&) override { ++count; }
    long long count = 0;
};

// The identifiers chosen: the seven world commands of the static table and
// ten dynamic items, in turn.
std::vector<int> menu_ids() {
    std::vector<int> ids;
    for (int id = 4051; id <= 4057; ++id) ids.push_back(id);
    for (int id = 56000; id < 56010; ++id) ids.push_back(id);
    return ids;
}

void BM_Shell_MenuIdsToHandlers(benchmark::State& state) {
    ensure_bench_app();
    KaldraApp app;
    // The program's table, as start-up merges it.
    app.merge_command_table(kaldra_command_pairs());
    CountingCommand handler;
    const std::vector<int> ids = menu_ids();
    // The codes are looked up after the merge, through the same call the timed loop makes, so a
    // handler sits under the code that its identifier will yield there.
    for (int id : ids) app.register_command(&handler, app.command_code_for_id(id));
    for (auto _ : state) {
        for (int i = 0; i < kCommands; ++i) {
            // The frame's route from a chosen item: identifier to code, then the command.
            const int code = app.command_code_for_id(ids[static_cast<size_t>(i) % ids.size()]);
            // A code of -1 counts as no command and is passed over. The tally then falls short and
            // the check after the loop reports it.
            if (code != -1) app.do_command(code);
        }
    }
    // Three iterations must give 300,000 calls. The product is taken in long long because 21,475
    // iterations would already pass the range of a 32-bit int.
    if (handler.count != static_cast<long long>(kCommands) * state.iterations()) state.SkipWithError("a command was lost");
}
BENCHMARK(BM_Shell_MenuIdsToHandlers)->Unit(benchmark::kMillisecond);

// The identifiers serve here just for their number: 17 actions are triggered in the same rotation
// as the 17 menu items.
void BM_Shell_QActionTriggerPeer(benchmark::State& state) {
    ensure_bench_app();
    const std::vector<int> ids = menu_ids();
    long long count = 0;
    // A QAction can be neither copied nor moved, so the vector holds pointers and may grow without
    // disturbing the connected objects.
    std::vector<std::unique_ptr<QAction>> actions;
    for (size_t i = 0; i < ids.size(); ++i) {
        actions.push_back(std::make_unique<QAction>(QString("Item %1").arg(i)));
        // The lambda refers to count, which is declared before the actions and so outlives them.
        QObject::connect(actions.back().get(), &QAction::triggered, [&count] { ++count; });
    }
    for (auto _ : state)
        for (int i = 0; i < kCommands; ++i) actions[static_cast<size_t>(i) % actions.size()]->trigger();
    // The lambda runs directly inside trigger(), with no event loop needed, so the count is
    // complete as soon as the loop ends.
    if (count != static_cast<long long>(kCommands) * state.iterations()) state.SkipWithError("a trigger was lost");
}
BENCHMARK(BM_Shell_QActionTriggerPeer)->Unit(benchmark::kMillisecond);

// The process id keeps two runs at once from sharing a file. The leaf is appended as it stands and
// must bring its own dot: process 412 with ".ColorPrefs.ini" gives
// /tmp/kaldra_bench_412.ColorPrefs.ini when TMPDIR is unset.
std::string temp_path(const char* leaf) {
    return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kaldra_bench_" +
           std::to_string(getpid()) + leaf;
}

void BM_Shell_ColourPrefsSaveAndRead(benchmark::State& state) {
    KaldraColourPrefs prefs;
    // Red rises while blue falls, so neighbouring colours differ: n = 0 gives (0, 0.5, 1) and n =
    // 1 about (0.09, 0.5, 0.91). The QSettings peer uses the same formulas.
    for (int n = 0; n < KaldraColourPrefs::kColours; ++n) prefs.set_colour(n, QORColour(n / 11.0, 0.5, 1.0 - n / 11.0));
    prefs.set_auto_column_order(true);
    const std::string path = temp_path(".ColorPrefs.nt");
    for (auto _ : state) {
        if (!prefs.write_file(QORString(path.c_str()))) {
            state.SkipWithError("the preferences were not written");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        std::unique_ptr<KaldraColourPrefs> back = KaldraColourPrefs::read_file(QORString(path.c_str()));
        if (back == nullptr) {
            state.SkipWithError("the preferences were not read");
            break;
        }
        benchmark::DoNotOptimize(back->colour_at(10, false));
    }
    // This is also reached after a break, when there may be no file. The result of unlink is
    // ignored for that reason.
    unlink(path.c_str());
}
BENCHMARK(BM_Shell_ColourPrefsSaveAndRead)->Unit(benchmark::kMicrosecond);

void BM_Shell_QSettingsIniPeer(benchmark::State& state) {
    ensure_bench_app();
    const QString path = QString::fromStdString(temp_path(".ColorPrefs.ini"));
    for (auto _ : state) {
        {
            // The inner block ends the writer's life before the reader is opened on the same path.
            QSettings out(path, QSettings::IniFormat);
            for (int n = 0; n < KaldraColourPrefs::kColours; ++n) {
                const QString key = QString("colours/%1/").arg(n);
                out.setValue(key + "red", n / 11.0);
                out.setValue(key + "green", 0.5);
                out.setValue(key + "blue", 1.0 - n / 11.0);
                out.setValue(key + "alpha", 1.0);
            }
            out.setValue("options/auto_column_order", true);
            out.setValue("options/option2", false);
            out.setValue("options/option3", false);
            // sync() puts the writing inside the timed part and brings the status up to date for
            // the test below, instead of leaving both to the destructor.
            out.sync();
            if (out.status() != QSettings::NoError) {
                state.SkipWithError("the settings were not written");
                // The loop over the colours is already closed here, so this leaves the benchmark
                // loop itself.
                break;
            }
        }
        QSettings in(path, QSettings::IniFormat);
        double sum = 0;
        for (int n = 0; n < KaldraColourPrefs::kColours; ++n) {
            const QString key = QString("colours/%1/").arg(n);
            // Adding the components into one sum makes the result depend on each lookup and
            // conversion, so none can be optimised away.
            sum += in.value(key + "red").toDouble() + in.value(key + "green").toDouble() +
                   in.value(key + "blue").toDouble() + in.value(key + "alpha").toDouble();
        }
        sum += in.value("options/auto_column_order").toBool() ? 1 : 0;
        benchmark::DoNotOptimize(sum);
    }
    unlink(path.toStdString().c_str());
}
BENCHMARK(BM_Shell_QSettingsIniPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
