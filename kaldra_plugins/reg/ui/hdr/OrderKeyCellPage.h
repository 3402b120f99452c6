// The order key cell's inspector page on the panel toolkit: the inputs' names
// in stacking order and Up, Down, Top and Bottom, showing and driving the
// OrderInspector, and the inspector-frame page that holds it.
#pragma once
#include <memory>

#include "InspectorPage.h"
#include "OrderColumn.h"
#include "PanelClient.h"
#include "PanelPropertyPage.h"

class OrderInspector;

class MFCOrderKeyCellInspector : public PanelClient {
public:
    static constexpr const char* kLayout = "OrderKeyCellPage";
    enum Control { kList = 1000, kDown = 1001, kBottom = 1002, kUp = 1003, kTop = 1004, kMoveGroup = 1006 };
    // Registers the page's layout, once per run.
    static void register_layout();

    explicit MFCOrderKeyCellInspector(OrderInspector& inspector) : inspector_(inspector) {}

    // The inspector's entries, selection and button enables into the controls.
    void show_state();
    void panel_attached() override { show_state(); }
    void button_pressed(int id) override;
    void list_selection_changed(int id, int index, int data) override;

private:
    void show_buttons();

    OrderInspector& inspector_;
    bool showing_ = false;  // selection changes made while showing are not the user's
};

// While it exists, a changed ordering also marks its frame for a refresh (the
// hook installed before it is still called).
class OrderKeyCellPage : public InspectorPage, public PanelPageOwner, private OrderChangeHook {
public:
    explicit OrderKeyCellPage(OrderInspector& inspector);
    ~OrderKeyCellPage() override;

    QORString title() const override { return QORString("Order"); }
    QWidget* page_widget() override { return page_.get(); }
    // Reads the inspected cell again and shows it.
    void refresh() override;
    ControlResizer* resizer() const override;
    void page_activated() override;
    void page_deactivated() override {}

    MFCOrderKeyCellInspector& panel() { return panel_; }

private:
    void ordering_changed(OrderCellData& data) override;

    OrderInspector& inspector_;
    MFCOrderKeyCellInspector panel_;
    OrderChangeHook* previous_hook_ = nullptr;
    std::unique_ptr<PanelPropertyPage> page_;
};
