// What the panel benchmarks share: the offscreen application, a layout of the
// ten control kinds in a grid (as their uic forms have it), a panel window
// that realises layouts into Qt controls on a plain widget, and the signal
// connections a uic form's owner makes to hear what the panel reports.
#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QSlider>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "FakeWindowPrimitives.h"
#include "LayoutBuilder.h"
#include "PanelHostWindow.h"
#include "QtApplication.h"
#include "QtLayoutRealiser.h"
#include "bench_support.h"

// count controls with ids from 1001, the kinds cycling, 110 x 30 pixels a cell
// in rows of columns, each 100 x 24 with the given modes; registered as name.
inline void register_grid_layout(const char* name, int count, int columns, int h_mode, int v_mode) {
    LayoutBuilder b(name);
    const QORString values[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < count; ++i) {
        const int id = 1001 + i;
        const QORString item(("C" + std::to_string(id)).c_str());
        const QORString label(("Item " + std::to_string(i)).c_str());
        switch (i % 10) {
            case 0: b.add_button(id, item, label); break;
            case 1: b.add_frame(id, item, label); break;
            case 2: b.add_tickbox(id, item, label); break;
            case 3: b.add_radiobutton(id, item, label, 1); break;
            case 4: b.add_static_text(id, item, label); break;
            case 5: b.add_edit_text(id, item, 0); break;
            case 6: b.add_edit_text(id, item, 3); break;
            case 7: b.add_list(id, item, true); break;
            case 8: b.add_combo(id, item, 3, values); break;
            default: b.add_h_slider(id, item); break;
        }
        b.add_resizing(id, (i % columns) * 110, (i / columns) * 30, 100, 24, -1, h_mode, v_mode, true);
    }
    b.define_initial_size(columns * 110, ((count + columns - 1) / columns) * 30);
    b.release_layout();
}

// On a uic form of the grid's kinds in the grid's order, the signals the
// realised panel's controls report through, each to a handler knowing the
// control: a form reports no less than the panel does. The check and radio
// boxes report their clicks as the button does.
inline void connect_reports(QWidget* form, int* reported) {
    const QObjectList& controls = form->children();
    for (int i = 0; i < controls.size(); ++i) {
        QObject* c = controls[i];
        switch (i % 10) {
            case 0:
            case 2:
            case 3: {
                auto* b = static_cast<QAbstractButton*>(c);
                QObject::connect(b, &QAbstractButton::clicked, b, [reported, i] { *reported += i; });
                break;
            }
            case 7: {
                auto* l = static_cast<QListWidget*>(c);
                QObject::connect(l, &QListWidget::itemSelectionChanged, l, [reported, i] { *reported += i; });
                QObject::connect(l, &QListWidget::itemDoubleClicked, l, [reported, i] { *reported += i; });
                break;
            }
            case 8: {
                auto* b = static_cast<QComboBox*>(c);
                QObject::connect(b, &QComboBox::activated, b, [reported, i](int index) { *reported += i + index; });
                break;
            }
            case 9: {
                auto* s = static_cast<QSlider*>(c);
                QObject::connect(s, &QSlider::sliderMoved, s, [reported, i](int pos) { *reported += i + pos; });
                QObject::connect(s, &QSlider::sliderReleased, s, [reported, i] { *reported += i; });
                break;
            }
            default: break;  // frames and labels report nothing; the edit fields report on losing focus
        }
    }
}

// A panel window on a plain widget of the given size, its resizer measured against it.
struct BenchPanelHost : PanelHostWindow {
    FakeWindowPrimitives prim;
    QWidget widget;
    int width, height;
    BenchPanelHost(int w, int h) : width(w), height(h) {
        set_platform_window(&prim);
        widget.resize(w, h);
    }
    GraphicCanvas* canvas() const override { return nullptr; }
    void panel_attached(PanelPeer* peer) override {
        static_cast<QtPanelPeer*>(peer)->resizer()->measure_with_size(width, height);
    }
    void* host_wnd() const override { return const_cast<QWidget*>(&widget); }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override { return std::make_unique<QtLayoutRealiser>(this, &widget); }
};
