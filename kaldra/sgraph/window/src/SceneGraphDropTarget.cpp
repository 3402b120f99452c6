#include "SceneGraphDropTarget.h"

#include "AlertHandler.h"
#include "CNodeDescriptor.h"
#include "CanvasHostWidget.h"
#include "ClassManager.h"
#include "DragRecord.h"
#include "LiveViewRegistry.h"
#include "NodeDragCheck.h"
#include "NodeDropPayload.h"
#include "NodeGraphCanvas.h"
#include "QORDropTarget.h"
#include "QORMessage.h"
#include "SceneGraphWindow.h"
#include "StandInCNode.h"

namespace {

const QORString& node_format() {
    static const QORString f(node_drag_format(kNodeFormat).c_str());
    return f;
}

const QORString& param_format() {
    static const QORString f(node_drag_format(kParamNodeFormat).c_str());
    return f;
}

// Null covers a missing registry, an unknown class and a class that is not a node class.
CNodeDescriptor* node_descriptor(const QORString& class_name) {
    ClassManager* registry = ClassManager::instance();
    return registry != nullptr ? dynamic_cast<CNodeDescriptor*>(registry->inq_descriptor(class_name)) : nullptr;
}

std::unique_ptr<StandInCNode> stand_in(CNodeDescriptor* d, const QORString* macro_path) {
    std::unique_ptr<StandInCNode> n;
    if (macro_path != nullptr)
        n = std::make_unique<StandInMacroCNode>(d, *macro_path);
    else
        n = std::make_unique<StandInCNode>(d);
    n->create_channels();
    return n;
}

int over_callback(void* user, QORDropTarget&) { return static_cast<SceneGraphDropTarget*>(user)->drag_over(); }

bool drop_callback(void* user, QORDropTarget& t) { return static_cast<SceneGraphDropTarget*>(user)->drop(t.x(), t.y()); }

}  // namespace

SceneGraphDropTarget::SceneGraphDropTarget(SceneGraphWindow* owner)
    : owner_(owner), target_(std::make_unique<QORDropTarget>()) {}

SceneGraphDropTarget::~SceneGraphDropTarget() = default;

void SceneGraphDropTarget::set_kind(const QORString& kind, bool accept_macros) {
    kind_ = kind;
    accept_macros_ = accept_macros;
}

// The callbacks receive this object as a raw pointer, so it must stay at the same address while
// registered. Without an owner widget the settings are stored but nothing is registered.
void SceneGraphDropTarget::enable(bool move) {
    target_->set_callbacks(&drop_callback, this, &over_callback, nullptr);
    const QORString formats[] = {node_format(), param_format()};
    target_->set_formats(formats, 2);
    effect_ = move ? 2 : 1;
    target_->set_default_effect(effect_);
    if (owner_ != nullptr && owner_->widget() != nullptr) target_->register_with(owner_->widget());
}

bool SceneGraphDropTarget::takes_type(const CNodeDescriptor& d) const { return d.is_derived_from(kind_); }

int SceneGraphDropTarget::drag_over() {
    if (std::optional<PayloadBytes> bytes = target_->get_data(node_format())) {
        const std::optional<NodeDropText> text = parse_node_payload(bytes->data(), bytes->size());
        CNodeDescriptor* d = text ? node_descriptor(text->class_name) : nullptr;
        if (d == nullptr) return 0;
        // A macro passes whatever its class, provided macros are accepted. Whether its path is a
        // listed one is checked at the drop.
        const bool ok = takes_type(*d) || (!text->macro_path.is_empty() && accept_macros_);
        return ok ? effect_ : 0;
    }
    // The node's class is not checked during a parameter drag, so a drop can still fail after the
    // drag showed an effect.
    if (target_->has_format(param_format())) return handler_ == nullptr || handler_->accepts_drag() ? effect_ : 0;
    return 0;
}

// Sets made only when it returns kNode. If both formats are on offer, the node text decides and
// the parameter token is not looked at.
SceneGraphDropTarget::Outcome SceneGraphDropTarget::prototype(std::unique_ptr<StandInCNode>& made) {
    if (target_->has_format(node_format())) {
        const std::optional<PayloadBytes> bytes = target_->get_data(node_format());
        const std::optional<NodeDropText> text =
            bytes ? parse_node_payload(bytes->data(), bytes->size()) : std::nullopt;
        if (!text) return Outcome::kFailed;
        CNodeDescriptor* d = node_descriptor(text->class_name);
        // Text that names no node class is not ours to refuse.
        if (d == nullptr) return Outcome::kNothing;
        if (text->macro_path.is_empty()) {
            if (!takes_type(*d)) return Outcome::kFailed;
            made = stand_in(d, nullptr);
            return Outcome::kNode;
        }
        // A macro scene is only ever one the macro library found.
        if (!accept_macros_ || !is_listed_macro_path(text->macro_path, listed_macro_paths())) return Outcome::kFailed;
        made = stand_in(d, &text->macro_path);
        return Outcome::kNode;
    }
    if (target_->has_format(param_format())) {
        if (handler_ != nullptr && !handler_->allows_drop()) return Outcome::kFailed;
        const std::optional<PayloadBytes> bytes = target_->get_data(param_format());
        const std::optional<NodeDragToken> token =
            bytes ? decode_node_drag_token(bytes->data(), bytes->size()) : std::nullopt;
        void* view = nullptr;
        const DragRecord& record = DragRecord::instance();
        // The token must match the drag record and the live views before anything is read from the
        // record. The class name below comes from that record, not from the token.
        if (!token || check_node_drag_token(*token, record, LiveViewRegistry::instance(), view) != NodeDragRefusal::kNone)
            return Outcome::kFailed;
        const unsigned char* field = nullptr;
        int length = 0;
        // A negative length is refused before the cast to size_t, which would turn -1 into a huge
        // size.
        if (!record.get_field(QORString(DragRecord::kNodeType), field, length) || length < 0) return Outcome::kFailed;
        const std::optional<QORString> class_name = parse_record_text(field, static_cast<std::size_t>(length));
        CNodeDescriptor* d = class_name ? node_descriptor(*class_name) : nullptr;
        if (d == nullptr || !takes_type(*d)) return Outcome::kFailed;
        made = stand_in(d, nullptr);
        return Outcome::kNode;
    }
    return Outcome::kFailed;
}

// Text that names no node class ends quietly with true and adds nothing. A failed check or a
// missing owner shows the alert and returns false.
bool SceneGraphDropTarget::drop(int x, int y) {
    std::unique_ptr<StandInCNode> node;
    const Outcome outcome = prototype(node);
    if (outcome == Outcome::kNothing) return true;
    if (outcome == Outcome::kFailed || owner_ == nullptr) {
        alert2(QORMessage("scenegraph/DropError"), QORMessage("scenegraph/SceneGraphError"));
        return false;
    }
    NodeGraphCanvas& canvas = owner_->canvas_view();
    const double height = canvas.inq_device_rect().height();
    // The drop's y counts down from the top and the canvas's counts up from the bottom: at a
    // height of 400, a drop at y 30 becomes 370.
    const Vector2 world = canvas.canvas_to_world(Vector2(x, height - y));
    owner_->drop_node(node.get(), world);
    return true;
}
