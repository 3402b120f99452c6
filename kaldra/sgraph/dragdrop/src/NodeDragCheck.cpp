/*
 * Decides whether a dropped token belongs to the drag now in the record. The payload check unpacks
 * the block and passes the token on to the token check, whose tests run in order and return the
 * first refusal; view stays null unless the result is kNone.
 */
#include "NodeDragCheck.h"

#include <unistd.h>

NodeDragRefusal check_node_drag_token(const NodeDragToken& token, const DragRecord& record,
                                      const LiveViewRegistry& views, void*& view) {
    view = nullptr;
    if (token.process_id != static_cast<std::uint32_t>(::getpid())) return NodeDragRefusal::kOtherProcess;
    // Zero is refused even when the record's own serial is zero.
    if (token.drag_serial == 0 || token.drag_serial != record.drag_serial()) return NodeDragRefusal::kOldSerial;
    const DragRecordField* field = record.find_field(DragRecord::kNodeGraph);
    const auto recorded = field ? decode_node_drag_token(field->data(), static_cast<std::size_t>(field->length()))
                                : std::nullopt;
    // The whole token must match, so the current serial with another view's handle fails here.
    if (!recorded || !(*recorded == token)) return NodeDragRefusal::kNotRecorded;
    view = views.find(token.view_handle);
    return view ? NodeDragRefusal::kNone : NodeDragRefusal::kClosedView;
}

NodeDragRefusal check_param_node_payload(const unsigned char* block, std::size_t size, const DragRecord& record,
                                         const LiveViewRegistry& views, void*& view) {
    view = nullptr;
    const auto token = read_param_node_payload(block, size);
    if (!token) return NodeDragRefusal::kMalformed;
    return check_node_drag_token(*token, record, views, view);
}
