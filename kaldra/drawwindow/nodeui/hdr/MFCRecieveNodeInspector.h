// The universal receiver's property page: the "Transmitter" group with the
// list of the graph's transmitters, "Not Connected" and, with several
// receivers inspected, "(Multiple Selection)"; choosing a row tunes them.
#pragma once
#include "InspectorClientPage.h"

class QListWidget;
class ReceiverColumnUI;

class MFCRecieveNodeInspector : public InspectorClientPage {
public:
    enum Control { kList = 1001, kGroup = 1002 };
    explicit MFCRecieveNodeInspector(ReceiverColumnUI& owner);
    ~MFCRecieveNodeInspector() override;

    QORString title() const override { return QORString("Property Page"); }

    // The rows from the owner's transmitters and current index.
    void fill_list();
    // A row chosen by the user.
    void selection_changed(int row);
    QListWidget& list() const { return *list_; }

protected:
    void on_set_active() override { activated(-1); }

private:
    ReceiverColumnUI& owner_;
    QListWidget* list_;
    bool filling_ = false;
};
