// The universal receiver's property page: the "Transmitter" group with the
// list of the graph's transmitters, "Not Connected" and, with several
// receivers inspected, "(Multiple Selection)"; choosing a row tunes them.
#pragma once
#include <memory>

#include "InspectorPage.h"

class ControlResizer;
class QListWidget;
class QtControlGeometry;
class ReceiverColumnUI;

class MFCRecieveNodeInspector : public InspectorPage {
public:
    enum Control { kList = 1001, kGroup = 1002 };
    explicit MFCRecieveNodeInspector(ReceiverColumnUI& owner);
    ~MFCRecieveNodeInspector() override;

    QORString title() const override { return QORString("Property Page"); }
    QWidget* page_widget() override;
    // The owner inspects its columns again, knowing the window it updates.
    void refresh() override;
    ControlResizer* resizer() const override { return resizer_.get(); }

    // The rows from the owner's transmitters and current index.
    void fill_list();
    // A row chosen by the user.
    void selection_changed(int row);
    // The page became visible.
    void on_set_active();
    QListWidget& list() const { return *list_; }

private:
    class Widget;
    ReceiverColumnUI& owner_;
    std::unique_ptr<Widget> page_;
    QListWidget* list_;
    std::unique_ptr<QtControlGeometry> geometry_;
    std::unique_ptr<ControlResizer> resizer_;
    bool filling_ = false;
};
