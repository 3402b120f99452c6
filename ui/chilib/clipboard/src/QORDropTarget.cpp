/*
 * Answers drag events for one target. Drag-over picks the effect and drop runs the callback; both
 * lend the event's data to the callback through data_, which the getters read, and clear it
 * afterwards. Outside a callback the getters therefore find no data.
 */
#include "QORDropTarget.h"

QORDropTarget::~QORDropTarget() {
    remove_drop_handler(this);
}

int QORDropTarget::drag_over(const DragData& data, int key_state, int x, int y) {
    // The first accepted format that the drag offers decides; later ones are not tried.
    for (const QORString& f : formats_) {
        if (!data.has_format(f.c_str())) continue;
        if (over_ != nullptr) {
            data_ = &data;
            key_state_ = key_state;
            x_ = x;
            y_ = y;
            // The callback's answer is returned as it is, without regard to the default effect.
            const int result = over_(user_, *this);
            data_ = nullptr;  // the data lives only as long as the event
            return result;
        }
        if (default_effect_ & kDropCopy) return (key_state & kDragControl) ? kDropCopy : kDropMove;
        return default_effect_;
    }
    return kDropNone;
}

bool QORDropTarget::drop(const DragData& data, int effect, int x, int y) {
    if (effect == kDropNone) return false;
    // key_state_ is not set here, so a drop callback sees the keys of the last drag-over callback.
    data_ = &data;
    effect_ = effect;
    x_ = x;
    y_ = y;
    const bool result = drop_ != nullptr && drop_(user_, *this);
    data_ = nullptr;
    effect_ = kDropNone;
    return result;
}

void QORDropTarget::drag_leave() {
    if (leave_ != nullptr) leave_(user_, *this);
}

bool QORDropTarget::has_format(const QORString& name) const {
    return data_ != nullptr && !name.is_empty() && data_->has_format(name.c_str());
}

std::optional<PayloadBytes> QORDropTarget::get_data(const QORString& name) const {
    // Also guards the use of data_ below, since has_format is false when no data is lent.
    if (!has_format(name)) return std::nullopt;
    PayloadBytes block;
    if (!data_->data(name.c_str(), block)) return std::nullopt;
    return drag_block_bytes(block.data(), block.size());
}

std::unique_ptr<QORObject> QORDropTarget::get_object(const QORString& name) const {
    std::optional<PayloadBytes> bytes = get_data(name);
    if (!bytes) return nullptr;
    // The name serves as both format and base class, so the object must be of that class or
    // derived from it.
    return read_object_payload(bytes->data(), bytes->size(), name, name);
}

void QORDropTarget::set_formats(const QORString* names, int count) {
    formats_.clear();
    // Null names leave the list empty, and the target then accepts nothing.
    for (int i = 0; names != nullptr && i < count; ++i) formats_.push_back(names[i]);
}

bool QORDropTarget::accepts(const QORString& name) const {
    for (const QORString& f : formats_)
        if (f == name) return true;
    return false;
}

void QORDropTarget::set_callbacks(DropCallback drop, void* user, DragOverCallback over, DragLeaveCallback leave) {
    drop_ = drop;
    user_ = user;
    over_ = over;
    leave_ = leave;
}

void QORDropTarget::register_with(QWidget* widget) {
    // Drops any earlier registration before the new one is made.
    remove_drop_handler(this);
    install_drop_site(widget, this);
}
