/*
 * Builds a widget with a row of tabs above a borrowed canvas widget and keeps the tab names and
 * the selected index in step with the bar. A user's tab change runs the selection hook, while
 * append and select block the bar's signals and so do not. An event filter on both widgets turns
 * key presses and canvas resizes into calls on the form.
 */
#include "MFCRepositoryWindowForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

class MFCRepositoryWindowForm::KeyFilter : public QObject {
public:
    explicit KeyFilter(MFCRepositoryWindowForm* form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // After the canvas widget's own handling has sized the canvas.
        if (e->type() == QEvent::Resize && watched != form_->widget() && form_->resize_hook_) {
            // Queued, so the hook runs once the event loop is back; it is tested again there
            // because it may have been cleared meanwhile. With the widget as context, the call is
            // dropped if the widget is destroyed first.
            QMetaObject::invokeMethod(form_->widget(), [f = form_] { if (f->resize_hook_) f->resize_hook_(); },
                                      Qt::QueuedConnection);
        }
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Letters and digits are consumed when key takes them; anything else goes on to the
            // watched widget.
            if (((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) && form_->key(k)) return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    MFCRepositoryWindowForm* form_;
};

MFCRepositoryWindowForm::MFCRepositoryWindowForm(QWidget* canvas_widget)
    : widget_(std::make_unique<QWidget>()), filter_(std::make_unique<KeyFilter>(this)) {
    auto* layout = new QVBoxLayout(widget_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(widget_.get());
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(tabs_);
    if (canvas_widget != nullptr) {
        layout->addWidget(canvas_widget, 1);
        canvas_widget->installEventFilter(filter_.get());
        canvas_widget->setFocusPolicy(Qt::StrongFocus);
    }
    widget_->installEventFilter(filter_.get());
    QObject::connect(tabs_, &QTabBar::currentChanged, widget_.get(), [this](int i) {
        if (i == selected_ || i < 0) return;
        selected_ = i;
        if (selection_hook_) selection_hook_();
    });
}

MFCRepositoryWindowForm::~MFCRepositoryWindowForm() {
    // The canvas widget belongs to its window: hand it back before the form goes.
    if (auto* layout = widget_->layout())
        for (int i = layout->count() - 1; i >= 0; --i)
            if (QWidget* w = layout->itemAt(i)->widget(); w != nullptr && w != tabs_) {
                w->removeEventFilter(filter_.get());
                layout->removeWidget(w);
                // A widget still parented to widget_ would be deleted with it.
                w->setParent(nullptr);
            }
    widget_->removeEventFilter(filter_.get());
}

int MFCRepositoryWindowForm::index_of(const QORString& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

void MFCRepositoryWindowForm::append(const QORString& name) {
    names_.push_back(name);
    // A tab text's "&" marks a mnemonic: doubled, the name shows as it is.
    const QSignalBlocker quiet(tabs_);
    tabs_->addTab(QString::fromUtf8(name.c_str()).replace('&', "&&"));
    tabs_->setCurrentIndex(selected_ >= 0 ? selected_ : 0);
}

void MFCRepositoryWindowForm::select(const QORString& name) { select_index(index_of(name)); }

// An index of -1, which index_of gives for an unknown name, clears selected_ but leaves the bar's
// tab; one past the end changes nothing.
void MFCRepositoryWindowForm::select_index(int index) {
    if (index >= count()) return;
    selected_ = index;
    const QSignalBlocker quiet(tabs_);
    if (index >= 0) tabs_->setCurrentIndex(index);
}
