#include "QtTestEnv.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QFont>
#include <QFontDatabase>

#include "QtApplication.h"

namespace {

int app_argc = 1;
char app_name[] = "kaldra_tests";
char* app_argv[] = {app_name, nullptr};
QtApplication* the_app = nullptr;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Offscreen whatever the caller's session has, so that no case needs a
        // display and every run draws the same pixels; a run on a virtual
        // display names its platform here.
        const QByteArray platform = qgetenv("KALDRA_TEST_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
        qputenv("QT_FONT_DPI", "96");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_SCALE_FACTOR", "1");
        the_app = new QtApplication(app_argc, app_argv);
        QApplication::setFont(QFont("Liberation Sans", 8));
    }
    void TearDown() override {
        delete the_app;
        the_app = nullptr;
    }
};

const bool registered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

}  // namespace

QtApplication& test_app() { return *the_app; }

void pump_events_for(int ms) {
    // A running loop, so that it waits for events (and reports idle) as the
    // program's own loop does.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
