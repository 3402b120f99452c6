// The one Qt application the widget and font benchmarks need, made on first
// use on the offscreen platform unless another is asked for.
#pragma once
#include <QCoreApplication>
#include <cstdlib>

#include "QtApplication.h"

inline void ensure_offscreen_app() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "kaldra_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QtApplication* app = new QtApplication(argc, argv);
    (void)app;
}
