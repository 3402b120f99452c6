/*
 * Gives the benchmarks one Qt application, made on demand and never deleted.
 */
#include <QCoreApplication>
#include <cstdlib>

#include "QtApplication.h"
#include "bench_support.h"

void ensure_bench_app() {
    if (QCoreApplication::instance()) return;
    // Static because Qt keeps references to both for the application's life.
    static int argc = 1;
    static char name[] = "kaldra_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QtApplication* app = new QtApplication(argc, argv);
    (void)app;
}
