// A panel host for tests: a shown widget of the given size that panels are
// realised into as Qt controls, or into the fake peer.
#pragma once
#include <QWidget>
#include <memory>

#include "FakePanelPeer.h"
#include "FakeWindowPrimitives.h"
#include "PanelHostWindow.h"
#include "QtLayoutRealiser.h"

struct PanelTestHost : PanelHostWindow {
    FakeWindowPrimitives prim;
    QWidget widget;
    bool qt;
    PanelTestHost(int width, int height, bool on_qt = true) : qt(on_qt) {
        set_platform_window(&prim);
        widget.resize(width, height);
        widget.show();
    }
    GraphicCanvas* canvas() const override { return nullptr; }
    void panel_attached(PanelPeer*) override {}
    void* host_wnd() const override { return const_cast<QWidget*>(&widget); }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override {
        if (qt) return std::make_unique<QtLayoutRealiser>(this, &widget);
        return std::make_unique<FakePanelRealiser>(this);
    }
};
