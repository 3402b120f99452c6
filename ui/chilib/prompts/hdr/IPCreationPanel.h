// The image orientation panel: asks how images being made into a level are
// turned, with four arrow buttons of which one is checked. One panel, kept.
#pragma once
#include <memory>

class RealisedDialog;
struct DialogTemplate;

class IPCreationPanel {
public:
    static constexpr int kTop = 1001, kRight = 1002, kBottom = 1003, kLeft = 1004;

    IPCreationPanel();
    virtual ~IPCreationPanel();
    IPCreationPanel(const IPCreationPanel&) = delete;
    IPCreationPanel& operator=(const IPCreationPanel&) = delete;

    // Stores the orientation (1 to 4).
    void set_orientation(int n, bool update);
    // Stores it, then runs the update hook when update is set.
    void set_orientation_and_update(int n, bool update);
    virtual void orientation_updated() {}
    int orientation() const { return orientation_; }
    // The code of the orientation for the level maker: 1 -> 1, 2 -> 0,
    // 3 -> 2, 4 -> 3; anything else is reported and gives 4.
    int orientation_code() const;
    // The dialog modally; true on OK.
    bool run();

    // A click on one of the four buttons.
    void button_clicked(int id);
    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();

private:
    int orientation_ = 1;
    std::unique_ptr<RealisedDialog> dialog_;
};

IPCreationPanel& image_orientation_panel();
