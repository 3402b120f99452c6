// A window that accepts drops of some formats: without a drag-over callback it
// answers copy with Ctrl held and move otherwise when its default effect
// allows copy, else the default effect; drops go to the drop callback. While a
// callback runs, the drag's data, key state and point can be asked for.
#pragma once
#include <optional>
#include <vector>

#include "DragService.h"
#include "ObjectPayload.h"
#include "QORString.h"

class QORDropTarget : public DropHandler {
public:
    using DropCallback = bool (*)(void* user, QORDropTarget& target);
    using DragOverCallback = int (*)(void* user, QORDropTarget& target);
    using DragLeaveCallback = void (*)(void* user, QORDropTarget& target);

    QORDropTarget() = default;
    QORDropTarget(const QORDropTarget&) = delete;
    QORDropTarget& operator=(const QORDropTarget&) = delete;
    ~QORDropTarget() override;

    int drag_over(const DragData& data, int key_state, int x, int y) override;
    bool drop(const DragData& data, int effect, int x, int y) override;
    void drag_leave() override;

    // True while a drag is in progress and it offers the format.
    bool has_format(const QORString& name) const;
    // The object carried under the format (a class name), checked to be of
    // that class; null when there is none or it does not read.
    std::unique_ptr<QORObject> get_object(const QORString& name) const;
    // The bytes of the format's drag block; nothing when the drag does not
    // offer it or its length prefix claims more than the block holds.
    std::optional<PayloadBytes> get_data(const QORString& name) const;
    void set_formats(const QORString* names, int count);
    bool accepts(const QORString& name) const;
    void set_default_effect(int effect) { default_effect_ = effect; }
    void set_callbacks(DropCallback drop, void* user, DragOverCallback over, DragLeaveCallback leave);

    int key_state() const { return key_state_; }
    int effect() const { return effect_; }
    int x() const { return x_; }
    int y() const { return y_; }

    // Makes the widget a drop site of this target.
    void register_with(QWidget* widget);

private:
    const DragData* data_ = nullptr;
    int effect_ = kDropNone;
    int x_ = 0, y_ = 0;
    int key_state_ = 0;
    std::vector<QORString> formats_;
    int default_effect_ = kDropCopy;
    DropCallback drop_ = nullptr;
    DragOverCallback over_ = nullptr;
    DragLeaveCallback leave_ = nullptr;
    void* user_ = nullptr;
};
