// The program's main frame: an MDI frame with the main menu, the accelerators
// and a status bar. A menu or accelerator identifier goes to the current MDI
// child first; the frame handles the Window menu itself, hands every other
// identifier to the application as a command code, and ends the process when
// it closes and the application agrees.
#pragma once
#include <QMainWindow>
#include <map>
#include <memory>

#include "ChildCommandTarget.h"
#include "FrameClient.h"
#include "QtMdiHost.h"
#include "QtMenuModel.h"
#include "QtStatusPanes.h"

class QAction;
class QMdiArea;

class QORFrameWin : public QMainWindow {
public:
    QORFrameWin(FrameClient* client, const QString& title);
    ~QORFrameWin() override;

    QMdiArea* mdi_area() const { return area_; }
    QtMenuModel& menu_model() { return *menu_; }
    QtMdiHost& mdi_host() { return *mdi_; }
    QtStatusPanes& status_panes() { return *status_; }
    // The accelerator actions by key sequence text ("Ctrl+R").
    QAction* accelerator(const QString& keys) const;

    // A menu or accelerator identifier, as the frame's command handling takes
    // it: the current MDI child may take it first.
    void handle_command(int id, int source = ChildCommandTarget::kFromMenu);
    // Whether the current MDI child is shown and takes commands of its own.
    bool child_takes_commands() const;
    // Whether that child enables its item for the command.
    bool child_takes_command(int id) const;
    // The identifier as a command event through the event loop.
    void post_command(int id);
    bool rebuild_window_menu();
    // The lock indicators from the keyboard state.
    void refresh_indicators();
    // A close request: ends the process when the application may quit.
    void close_request();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // A child of the MDI area is kept inside the client area when first shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menu();
    QAction* item_action(QWidget* menu, const char* text, int id);

    FrameClient* client_;
    QMdiArea* area_;
    std::unique_ptr<QtMenuModel> menu_;
    std::unique_ptr<QtMdiHost> mdi_;
    std::unique_ptr<QtStatusPanes> status_;
    std::map<QString, QAction*> accelerators_;
};
