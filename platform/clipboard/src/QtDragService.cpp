/*
 * Connects Qt's drag events to DropHandler and runs outgoing drags. install_drop_site puts an
 * event filter on a widget; the filter wraps the event's MIME data as DragData, translates keys
 * and effects, and passes the handler's answer back to Qt. live_filters lists the existing filters
 * so that they can be found again by widget or by handler. Formats use the same MIME names as the
 * clipboard.
 */
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <vector>

#include "ClipboardService.h"
#include "DragService.h"

namespace {

// A view of the event's QMimeData, which it does not own; handlers must copy out what they want to
// keep after the call.
class MimeDragData : public DragData {
public:
    explicit MimeDragData(const QMimeData* data) : data_(data) {}
    bool has_format(const std::string& name) const override {
        return data_ != nullptr && data_->hasFormat(QString::fromStdString(format_mime_type(name)));
    }
    bool data(const std::string& name, std::vector<unsigned char>& bytes) const override {
        if (!has_format(name)) return false;
        const QByteArray a = data_->data(QString::fromStdString(format_mime_type(name)));
        bytes.assign(a.begin(), a.end());
        return true;
    }

private:
    const QMimeData* data_;
};

Qt::DropActions actions_of(int effects) {
    Qt::DropActions a;
    if (effects & kDropCopy) a |= Qt::CopyAction;
    if (effects & kDropMove) a |= Qt::MoveAction;
    if (effects & kDropLink) a |= Qt::LinkAction;
    return a;
}

// Picks one action when several bits are set, copy before move before link: effect 3 (copy and
// move) gives CopyAction.
Qt::DropAction action_of(int effect) {
    if (effect & kDropCopy) return Qt::CopyAction;
    if (effect & kDropMove) return Qt::MoveAction;
    if (effect & kDropLink) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The reverse for a single action; whatever is not copy, move or link counts as no drop.
int effect_of(Qt::DropAction a) {
    switch (a) {
        case Qt::CopyAction: return kDropCopy;
        case Qt::MoveAction: return kDropMove;
        case Qt::LinkAction: return kDropLink;
        default: return kDropNone;
    }
}

int key_state_of(const QDropEvent& e) {
    int k = 0;
    if (e.buttons() & Qt::LeftButton) k |= kDragLeftButton;
    if (e.buttons() & Qt::RightButton) k |= kDragRightButton;
    if (e.modifiers() & Qt::ShiftModifier) k |= kDragShift;
    if (e.modifiers() & Qt::ControlModifier) k |= kDragControl;
    return k;
}

// Turns a widget's drag events into calls of its handler.
class DropSiteFilter;
// The filters that exist now: the constructor adds each one and the destructor takes it out, so no
// entry outlives its filter.
std::vector<DropSiteFilter*>& live_filters() {
    static std::vector<DropSiteFilter*> filters;
    return filters;
}

class DropSiteFilter : public QObject {
public:
    // The widget is the QObject parent, so destroying the widget deletes the filter too.
    DropSiteFilter(QWidget* widget, DropHandler* handler) : QObject(widget), handler_(handler) {
        live_filters().push_back(this);
    }
    ~DropSiteFilter() override { std::erase(live_filters(), this); }
    DropHandler* handler() const { return handler_; }
    // The four drag events end here with true, so the widget's own handlers do not see them; other
    // events pass on. handler_ is called without a check, so the handler must be taken off before
    // it is destroyed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
                auto* e = static_cast<QDragMoveEvent*>(event);
                const MimeDragData data(e->mimeData());
                const QPoint p = e->position().toPoint();
                const int effect = handler_->drag_over(data, key_state_of(*e), p.x(), p.y());
                if (effect == kDropNone) {
                    e->ignore();
                } else {
                    // Tells Qt which effect the handler chose, which may differ from the proposed
                    // one.
                    e->setDropAction(action_of(effect));
                    e->accept();
                }
                return true;
            }
            case QEvent::DragLeave:
                handler_->drag_leave();
                return true;
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                const MimeDragData data(e->mimeData());
                const QPoint p = e->position().toPoint();
                if (handler_->drop(data, effect_of(e->dropAction()), p.x(), p.y()))
                    e->acceptProposedAction();
                else
                    e->ignore();
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    DropHandler* handler_;
};

}  // namespace

int QtDragRunner::run_drag(const DragFormats& formats, int allowed_effects) {
    // With no source or nothing to carry, no drag starts and the result is kDropNone.
    if (source_ == nullptr || formats.empty()) return kDropNone;
    auto* data = new QMimeData;
    for (const auto& [name, bytes] : formats)
        data->setData(QString::fromStdString(format_mime_type(name)),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    auto* drag = new QDrag(source_);
    // The drag takes ownership of the QMimeData.
    drag->setMimeData(data);
    // exec returns only when the drag has ended, with the action that was carried out.
    return effect_of(drag->exec(actions_of(allowed_effects)));
}

void install_drop_site(QWidget* widget, DropHandler* handler) {
    if (widget == nullptr || handler == nullptr) return;
    // Removes an earlier filter, so a widget has one handler at a time. It also turns drops off,
    // so setAcceptDrops(true) has to come after it.
    remove_drop_site(widget);
    widget->setAcceptDrops(true);
    widget->installEventFilter(new DropSiteFilter(widget, handler));
}

void remove_drop_handler(DropHandler* handler) {
    // Gathered first, because deleting a filter erases it from live_filters and would upset a loop
    // over that list.
    std::vector<DropSiteFilter*> doomed;
    for (DropSiteFilter* f : live_filters())
        if (f->handler() == handler) doomed.push_back(f);
    for (DropSiteFilter* f : doomed) {
        // One handler may serve several widgets; each of them stops accepting drops.
        if (auto* w = qobject_cast<QWidget*>(f->parent())) w->setAcceptDrops(false);
        delete f;
    }
}

void remove_drop_site(QWidget* widget) {
    if (widget == nullptr) return;
    // The filters of this widget only: the filter class has no meta-object of
    // its own, so a search of the widget's children would take every child.
    std::vector<DropSiteFilter*> doomed;
    for (DropSiteFilter* f : live_filters())
        if (f->parent() == widget) doomed.push_back(f);
    for (DropSiteFilter* f : doomed) {
        widget->removeEventFilter(f);
        delete f;
    }
    // Reached even when the widget had no filter, so drops are off after the call either way.
    widget->setAcceptDrops(false);
}
