// The property page of an inspector back-end: a Qt widget built from a table
// of controls (each control's object name is its id), laid out by a
// ControlResizer, whose refresh by the Properties window inspects through the
// back-end that owns it.
#pragma once
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "InspectorPage.h"

class ControlResizer;
class InspectorClient;
class QtControlGeometry;

// One control of a page, placed in dialog units.
struct PageControl {
    enum Kind { kRadio, kRadioGroupStart, kButton, kGroup, kStatic, kHiddenStatic, kDropList, kCanvas, kEdit, kCheck, kList };
    int id;
    Kind kind;
    const char* text;
    int x, y, width, height;
};

class InspectorClientPage : public InspectorPage {
public:
    // The page widget is width by height dialog units and holds the controls.
    InspectorClientPage(InspectorClient& client, int width, int height, std::initializer_list<PageControl> controls);
    ~InspectorClientPage() override;

    QWidget* page_widget() override;
    // The back-end inspects its items again, knowing the window it updates.
    void refresh() override;
    ControlResizer* resizer() const override { return resizer_.get(); }
    void removed() override;

    InspectorClient& client() const { return client_; }
    // The control of the id; null for none.
    QWidget* control(int id) const;
    template <class W>
    W* control_as(int id) const {
        return qobject_cast<W*>(control(id));
    }
    // Shows the page's own activation: the page tells the window and measures
    // its layout against the reference static of the id.
    void activated(int reference_id);

protected:
    // The page became visible (the platform's page activation).
    virtual void on_set_active() {}
    // A page resize: the resizer applies its rules.
    void apply_layout();

private:
    class Widget;
    InspectorClient& client_;
    std::unique_ptr<Widget> widget_;
    std::unique_ptr<QtControlGeometry> geometry_;
    std::unique_ptr<ControlResizer> resizer_;
};
