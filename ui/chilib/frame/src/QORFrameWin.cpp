/*
 * Builds the main window and brings its commands together: menu items, accelerators and posted
 * events all end in handle_command(). That method tries the current child, then the window
 * commands, then the client. Closing the window and ending the session both lead to
 * close_request(), which does not return once the client agrees, unless the exit was replaced. The
 * client is not owned and must outlive the frame.
 */
#include "QORFrameWin.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QStatusBar>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "KeyboardState.h"
#include "MainMenu.h"
#include "PlatformApp.h"
#include "WindowMenu.h"

// Needed because _exit() writes out no buffers. The C++ streams go first, since they may pass
// their text on to the C streams that fflush(nullptr) then empties.
void flush_all_streams() {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

// Returns a reference so that the function can be replaced by assignment. The default skips
// destructors and atexit handlers.
ProcessExit& process_exit() {
    static ProcessExit exit_now = [](int code) { ::_exit(code); };
    return exit_now;
}

namespace {

class CommandEvent : public QEvent {
public:
    explicit CommandEvent(int id) : QEvent(static_cast<QEvent::Type>(command_event_type())), id(id) {}
    int id;
};

}  // namespace

QORFrameWin::QORFrameWin(FrameClient* client, const QString& title) : client_(client), area_(new QMdiArea(this)) {
    setWindowTitle(title);
    setCentralWidget(area_);
    menu_ = std::make_unique<QtMenuModel>(menuBar());
    // Connects items that the model inserts later; those of build_menu() are connected in
    // item_action(). The identifier is read once, here, so it must already be in the action's
    // data.
    menu_->set_on_insert([this](QAction* a) {
        const int id = a->data().toInt();
        connect(a, &QAction::triggered, this, [this, id] { handle_command(id); });
    });
    mdi_ = std::make_unique<QtMdiHost>(area_);
    area_->viewport()->installEventFilter(this);
    status_ = std::make_unique<QtStatusPanes>(statusBar());
    build_menu();
    for (const AcceleratorEntry& k : main_accelerators()) {
        // Separate from the menu's actions, so that the child can be told the command came from a
        // key.
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(QString::fromLatin1(k.keys)));
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = k.id;
        connect(a, &QAction::triggered, this, [this, id] { handle_command(id, ChildCommandTarget::kFromAccelerator); });
        addAction(a);
        accelerators_[QString::fromLatin1(k.keys)] = a;
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { client_->on_activate_app(s == Qt::ApplicationActive); });
    // The end of the session asks as a close request does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& m) {
        close_request();
        m.cancel();  // still running: the application said no
    });
}

QORFrameWin::~QORFrameWin() = default;

QAction* QORFrameWin::item_action(QWidget* menu, const char* text, int id) {
    auto* a = new QAction(QString::fromUtf8(text), menu);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { handle_command(id); });
    menu->addAction(a);
    return a;
}

// Submenus are built one level deep: an item inside a submenu becomes a plain action even if it
// has a submenu of its own.
void QORFrameWin::build_menu() {
    for (const MenuEntry& m : main_menu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.title));
        connect(menu, &QMenu::aboutToShow, this, [this] { client_->on_menu_shown(); });
        for (const MenuItemEntry& i : m.items) {
            if (!i.text) {
                menu->addSeparator();
            } else if (i.submenu) {
                QMenu* sub = menu->addMenu(QString::fromUtf8(i.text));
                for (const MenuItemEntry& s : *i.submenu) {
                    if (s.text)
                        item_action(sub, s.text, s.id);
                    else
                        sub->addSeparator();
                }
            } else {
                item_action(menu, i.text, i.id);
            }
        }
    }
}

QAction* QORFrameWin::accelerator(const QString& keys) const {
    auto it = accelerators_.find(keys);
    return it == accelerators_.end() ? nullptr : it->second;
}

void QORFrameWin::handle_command(int id, int source) {
    // The current child even while the frame itself is not active (a posted
    // command); a child hidden by its close box takes nothing.
    QMdiSubWindow* current = area_->currentSubWindow();
    // With no current child the cast gives null, and the command goes on to the frame. A child
    // that declines it has the same effect.
    if (auto* child = dynamic_cast<ChildCommandTarget*>(current); child && current->isVisible())
        if (child->route_command(id, source)) return;
    using namespace window_ids;
    switch (id) {
    case kCascade:
    case kArrangeAll: mdi_->cascade(); return;
    case kTileHorizontally: mdi_->tile_horizontally(); return;
    case kTileVertically: mdi_->tile_vertically(); return;
    case kMoreWindows: {
        const int chosen = run_window_list(mdi_->visible_titles());
        // A cancelled dialog returns -1 and fails this test. Otherwise 32005 activates the visible
        // child with index 2.
        if (chosen >= kFirstWindow) mdi_->activate_visible(chosen - kFirstWindow);
        return;
    }
    default: break;
    }
    if (id >= kFirstWindow && id <= kLastWindow) {
        // A number that no longer matches a visible child activates nothing.
        mdi_->activate_visible(id - kFirstWindow);
        return;
    }
    const int code = client_->command_code_for_id(id);
    // A code of -1 means that there is nothing to run, so the command ends here.
    if (code != -1) client_->do_command(code);
}

namespace {
// Set on an MDI child once its first showing has placed it.
constexpr char kPlacedProperty[] = "kaldraPlaced";
}  // namespace

bool QORFrameWin::eventFilter(QObject* watched, QEvent* e) {
    // A child made with the viewport as parent is not yet one when added; polished, it is.
    if ((e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished) && watched == area_->viewport()) {
        // Both events may install the filter on the same child; Qt keeps a single entry for it, so
        // each event still arrives once.
        if (auto* child = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()))
            child->installEventFilter(this);
    } else if (e->type() == QEvent::Show) {
        auto* child = qobject_cast<QMdiSubWindow*>(watched);
        // The mark stays on the child, so hiding and showing it again leaves it where the user put
        // it.
        if (child && child->parent() == area_->viewport() && !child->property(kPlacedProperty).toBool()) {
            child->setProperty(kPlacedProperty, true);
            mdi_->keep_inside(child);
        }
    }
    // The event is passed on, so the child still handles its own showing.
    return QMainWindow::eventFilter(watched, e);
}

bool QORFrameWin::child_takes_commands() const {
    QMdiSubWindow* current = area_->currentSubWindow();
    return dynamic_cast<ChildCommandTarget*>(current) != nullptr && current->isVisible();
}

bool QORFrameWin::child_takes_command(int id) const {
    // The second cast cannot give null, because child_takes_commands() has just checked the same
    // child.
    return child_takes_commands() && dynamic_cast<ChildCommandTarget*>(area_->currentSubWindow())->takes_command(id);
}

// The event queue takes ownership of the event, and the command runs only after control returns to
// the event loop.
void QORFrameWin::post_command(int id) { QCoreApplication::postEvent(this, new CommandEvent(id)); }

bool QORFrameWin::event(QEvent* e) {
    if (e->type() == command_event_type()) {
        // The cast relies on this type number being used for CommandEvent alone.
        handle_command(static_cast<CommandEvent*>(e)->id);
        return true;
    }
    return QMainWindow::event(e);
}

// The leading :: is needed, as the plain name would find this method instead of the free function.
bool QORFrameWin::rebuild_window_menu() { return ::rebuild_window_menu(*menu_, *mdi_); }

void QORFrameWin::refresh_indicators() {
    status_->set_locks(keyboard_state().caps_lock_on(), keyboard_state().num_lock_on());
}

// A refusal changes nothing. The flush follows quit() so that whatever quit() writes also gets out
// before the process ends.
void QORFrameWin::close_request() {
    if (!client_->may_quit()) return;
    client_->set_updates_pending(false);
    client_->quit();
    flush_all_streams();
    process_exit()(0);
}

void QORFrameWin::closeEvent(QCloseEvent* e) {
    // The frame is never destroyed normally: it stays until the process ends.
    e->ignore();
    close_request();
}
