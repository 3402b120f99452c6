/*
 * Shows one set of command buttons twice, in a dockable bar and in a frameless palette, both
 * driven by the same actions. A successful create loads the picture strip, makes the actions and
 * registers the bar for idle updates. An idle update asks a router for the active controller,
 * which answers through show_states; without an answer the buttons are disabled. A press travels
 * the other way, from the action to the router. The palette can also pop up at a point and goes
 * back to its earlier state after a mouse release.
 */
#include "CommandToolBar.h"

#include "FileUtils.h"
#include "WindowController.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

ToolbarController::~ToolbarController() = default;
ToolbarRouter::~ToolbarRouter() = default;

namespace {

// Turns null by itself when the frame is destroyed, so a later create without a frame fails
// instead of using a dead one.
QPointer<QMainWindow> g_main_frame;
// Not owned and not tracked: whoever sets it must reset it before the router dies.
ToolbarRouter* g_router = nullptr;
// Shared by every bar.
QPoint g_last_pop_up;
// Allocated once and not deleted, so a bar destroyed during program exit can still take itself off
// the list.
std::vector<CommandToolBar*>& created_bars() {
    static auto* bars = new std::vector<CommandToolBar*>;
    return *bars;
}

}  // namespace

// Sees mouse releases over the palette and its buttons; the bar goes back
// once the release (and the button's click) has been handled.
class ToolbarReleaseFilter : public QObject {
public:
    explicit ToolbarReleaseFilter(CommandToolBar* bar) : bar_(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && bar_->palette() != nullptr) {
            // The palette is the timer's context: if it is destroyed first, which the bar's
            // destructor does, the queued call is dropped and the captured bar pointer is not
            // used.
            QTimer::singleShot(0, bar_->palette(), [bar = bar_] { bar->mouse_released(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CommandToolBar* bar_;
};

CommandToolBar::CommandToolBar(const ToolbarController* controller, const ToolbarDescription* description,
                               bool start_floating)
    : controller_(controller), description_(description), start_floating_(start_floating) {}

// Leaves the list first so that no idle walk finds a half-destroyed bar. Either widget may already
// be gone with its parent frame; its pointer is then null and the delete does nothing.
CommandToolBar::~CommandToolBar() {
    auto& bars = created_bars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    delete palette_.data();
    delete bar_.data();  // with the actions
}

void CommandToolBar::set_main_frame(QMainWindow* frame) { g_main_frame = frame; }
void CommandToolBar::set_router(ToolbarRouter* router) { g_router = router; }

void CommandToolBar::idle_update_all() {
    const std::vector<CommandToolBar*> bars = created_bars();  // a bar may go during the walk
    for (CommandToolBar* bar : bars) {
        // The copy may hold a bar destroyed by an earlier update, so its address is looked up in
        // the live list before it is used.
        if (std::find(created_bars().begin(), created_bars().end(), bar) != created_bars().end()) bar->idle_update();
    }
}

bool CommandToolBar::create(QMainWindow* frame) {
    if (frame == nullptr) frame = g_main_frame;
    if (frame == nullptr || description_ == nullptr || description_->resource == nullptr || !bar_.isNull()) {
        return false;
    }
    const QString leaf = QString::fromUtf8(description_->resource);
    QPixmap strip;
    // A name with a slash or a leading dot is refused before any load, which keeps the lookup
    // inside the toolbars directory.
    if (leaf.contains('/') || leaf.startsWith('.') ||
        !strip.load(QString::fromUtf8(data_directory()) + "/toolbars/" + leaf + ".png", "PNG")) {
        return false;
    }
    frame_ = frame;
    const int n = std::max(description_->button_count, 0);
    // Pictures are square cells as wide as the strip is high.
    const int cell = strip.height();
    int picture = 0;
    bar_ = new QToolBar(leaf, frame);
    actions_.assign(n, nullptr);
    for (int i = 0; i < n; ++i) {
        const ToolbarButton& b = description_->buttons[i];
        // A separator leaves a null slot, so indexes in actions_ stay equal to those in the
        // description, but it takes no picture: in a list of separator, A, B, A gets picture 0 and
        // B picture 1.
        if (b.command == -1) continue;
        auto* action = new QAction(bar_);
        // A strip 64 wide and 16 high holds four pictures; a fifth button would need 5 * 16 = 80
        // and goes without an icon.
        if (cell > 0 && (picture + 1) * cell <= strip.width()) action->setIcon(QIcon(strip.copy(picture * cell, 0, cell, cell)));
        ++picture;
        action->setData(b.command);
        action->setCheckable(b.kind != 0);
        // The router is looked up at each press, so one set after create still receives commands.
        // The bar's own router goes before the shared one.
        QObject::connect(action, &QAction::triggered, action, [this, command = b.command] {
            if (ToolbarRouter* r = own_router_ != nullptr ? own_router_ : g_router) r->send_command(*this, command);
        });
        actions_[i] = action;
    }
    bar_->setObjectName(leaf);
    bar_->setAllowedAreas(Qt::AllToolBarAreas);
    bar_->setMovable(true);
    palette_ = new QWidget(frame, Qt::Tool | Qt::FramelessWindowHint);
    palette_->setObjectName(leaf + "Palette");
    // Must exist before lay_out_rows, which installs it on the palette's buttons.
    release_filter_ = std::make_unique<ToolbarReleaseFilter>(this);
    palette_->installEventFilter(release_filter_.get());
    lay_out_rows();
    if (start_floating_) {
        float_at(QPoint(0, 0));
    } else {
        frame->addToolBar(Qt::TopToolBarArea, bar_);
    }
    // Both forms start hidden, even after float_at has just shown the palette.
    bar_->hide();
    palette_->hide();
    created_bars().push_back(this);
    return true;
}

void CommandToolBar::lay_out_rows() {
    // Every button whose 1-based index is a multiple of n / r ends a row; with
    // more rows than buttons each button is a row of its own.
    const int n = static_cast<int>(actions_.size());
    // Separators count in n. With n = 5 and 2 rows the step is 2, so rows end after buttons 2 and
    // 4 and the fifth starts a third row; with n = 2 and 5 rows, 2 / 5 = 0 is raised to 1.
    const int step = std::max(n / std::max(description_->rows, 1), 1);
    wrapped_.assign(n, false);
    for (int i = 0; i < n; ++i) wrapped_[i] = (i + 1) % step == 0;

    auto fill = [this, n](QWidget* holder) {
        auto* grid = new QGridLayout(holder);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(1);
        int row = 0, column = 0;
        for (int i = 0; i < n; ++i) {
            if (actions_[i] == nullptr) {
                auto* line = new QFrame(holder);
                line->setFrameShape(QFrame::VLine);
                grid->addWidget(line, row, column);
            } else {
                auto* button = new QToolButton(holder);
                button->setDefaultAction(actions_[i]);
                button->setAutoRaise(true);
                // Docked buttons get no filter, since a release there has no pop-up to undo.
                if (holder == palette_) button->installEventFilter(release_filter_.get());
                grid->addWidget(button, row, column);
            }
            ++column;
            if (wrapped_[i]) {
                ++row;
                column = 0;
            }
        }
    };
    auto* docked = new QWidget(bar_);
    fill(docked);
    bar_->addWidget(docked);
    fill(palette_);
}

// Null stands both for an index out of range and for a separator.
QAction* CommandToolBar::action_at(int index) const {
    return index >= 0 && index < static_cast<int>(actions_.size()) ? actions_[index] : nullptr;
}

bool CommandToolBar::is_wrapped(int index) const {
    return index >= 0 && index < static_cast<int>(wrapped_.size()) && wrapped_[index];
}

// Any call counts as an answer to idle_update, even one with a null controller, which disables all
// the buttons.
void CommandToolBar::show_states(const ToolbarController* controller) {
    unanswered_ = false;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        QAction* action = actions_[i];
        if (action == nullptr) continue;
        if (controller == nullptr) {
            action->setEnabled(false);
            continue;
        }
        bool checked = false, enabled = false;
        // A command the controller does not know keeps its present look, even when the controller
        // is inactive.
        if (!controller->button_state(description_->buttons[i].command, &checked, &enabled)) continue;
        action->setChecked(checked);
        action->setEnabled(enabled && controller->is_active());
    }
}

namespace {

// A window controller's key table as the bar reads it.
class WindowControllerButtons : public ToolbarController {
public:
    explicit WindowControllerButtons(const WindowController& c) : c_(c) {}
    bool button_state(int command, bool* checked, bool* enabled) const override {
        return c_.button_state(command, *checked, *enabled);
    }
    bool is_active() const override { return c_.is_active(); }

private:
    const WindowController& c_;
};

}  // namespace

void CommandToolBar::show_states(const WindowController& controller) {
    // The adapter lives just for this call, which is enough because show_states does not store the
    // pointer.
    const WindowControllerButtons buttons(controller);
    show_states(&buttons);
}

// The id is compared with a button's target, not its command, and all buttons with that target
// change.
void CommandToolBar::set_checked(int id, bool checked) {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i] != nullptr && description_->buttons[i].target == id) actions_[i]->setChecked(checked);
}

void CommandToolBar::set_enabled(int id, bool enabled) {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i] != nullptr && description_->buttons[i].target == id) actions_[i]->setEnabled(enabled);
}

// Activation enables nothing here; the buttons come back when a controller next answers.
void CommandToolBar::set_active(bool active) {
    if (!active) show_states(static_cast<const ToolbarController*>(nullptr));
}

void CommandToolBar::idle_update() {
    // Set before asking, because the router may call show_states, which clears it, during the
    // call.
    unanswered_ = true;
    if (ToolbarRouter* r = own_router_ != nullptr ? own_router_ : g_router) r->ask_active_controller(*this);
    if (unanswered_) show_states(nullptr);
}

void CommandToolBar::float_at(QPoint top_left) {
    if (palette_.isNull()) return;
    palette_->adjustSize();
    palette_->move(top_left);
    palette_->show();
}

bool CommandToolBar::pop_up_at(int x, int y) {
    // Two negative coordinates ask for the last point; a single negative one is taken as a real
    // position and stored.
    if (x < 0 && y < 0) {
        x = g_last_pop_up.x();
        y = g_last_pop_up.y();
    } else {
        g_last_pop_up = QPoint(x, y);
    }
    if (palette_.isNull() || (!bar_.isNull() && bar_->isVisible())) return true;
    const bool floating = palette_->isVisible();
    // The earlier state is recorded just once per pop-up. A second call before the release finds
    // the palette visible because of the first and would otherwise mistake it for a floating one.
    if (pop_up_state_ == 0) {
        pop_up_state_ = floating ? 2 : 1;
        if (floating) floating_corner_ = palette_->pos();
    }
    palette_->adjustSize();
    const QRect outer = palette_->frameGeometry();
    const QRect inner = palette_->geometry();
    const int left_border = inner.x() - outer.x();
    const int top_border = inner.y() - outer.y();
    // Centres the palette on the point, then lifts it by 10: a borderless 100 by 40 palette popped
    // up at (200, 150) lands at (150, 120).
    float_at(QPoint(x - outer.width() / 2 - left_border, y - outer.height() / 2 - top_border - 10));
    return true;
}

// State 1 was hidden and hides again, state 2 was floating and returns to its corner. State 0
// means no pop-up is pending, so a release over an ordinary floating palette leaves it in place.
void CommandToolBar::mouse_released() {
    if (palette_.isNull()) return;
    if (pop_up_state_ == 1) {
        if (palette_->isVisible()) palette_->hide();
    } else if (pop_up_state_ == 2) {
        float_at(floating_corner_);
    }
    pop_up_state_ = 0;
}
