/*
 * Reports the primary screen's size and depth, asking Qt again on each call, and answers 0 while
 * there is no application object or no screen.
 */
#include "ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class QtScreenInfo : public ScreenInfo {
public:
    int width() const override { return screen() ? screen()->size().width() : 0; }
    int height() const override { return screen() ? screen()->size().height() : 0; }
    int depth() const override { return screen() ? screen()->depth() : 0; }

private:
    static QScreen* screen() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }
};

}  // namespace

ScreenInfo& qt_screen_info() {
    static QtScreenInfo info;
    return info;
}
