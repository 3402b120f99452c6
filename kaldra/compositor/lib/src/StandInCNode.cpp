/*
 * Builds nodes that represent a class without computing anything: they carry its descriptor and
 * get channels, but asking one for an op is reported as an error. palette() makes one for each
 * visible registered descriptor, and from_drag_text() makes one from a class name, optionally
 * followed by a blank and a macro name.
 */
#include "StandInCNode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CNodeGenericOp.h"
#include "ClassManager.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/StandInCNode";
}

StandInCNode::StandInCNode(CNodeDescriptor* descriptor) : descriptor_(descriptor) {}

StandInCNode::~StandInCNode() = default;

ClassDescriptor* StandInCNode::class_descriptor() const { return descriptor_; }

CNodeOp* StandInCNode::make_op(int) {
    program_error_stream(kSource, 99) << "Program error.\n";
    return nullptr;
}

std::vector<std::unique_ptr<StandInCNode>> StandInCNode::palette() {
    std::vector<std::unique_ptr<StandInCNode>> nodes;
    for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors()) {
        if (d == nullptr || d->hidden()) continue;
        auto* n = new (std::nothrow) StandInCNode(d);
        if (n == nullptr) continue;
        n->create_channels();
        nodes.emplace_back(n);
    }
    // The stable sort keeps nodes with equal labels in registry order. strcmp() compares bytes, so
    // ASCII capitals come before small letters.
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a->type_label().c_str(), b->type_label().c_str()) < 0;
    });
    return nodes;
}

std::unique_ptr<StandInCNode> StandInCNode::from_drag_text(const QORString& text) {
    // Only the first blank splits the text: "Foo a b" gives class Foo and macro name "a b". A
    // class that has no CNodeDescriptor gives null.
    const int blank = text.index_of(' ');
    const QORString class_name = blank < 0 ? text : QORString(text, blank);
    ClassManager* registry = ClassManager::instance();
    auto* d = registry != nullptr ? dynamic_cast<CNodeDescriptor*>(registry->inq_descriptor(class_name)) : nullptr;
    if (d == nullptr) return nullptr;
    std::unique_ptr<StandInCNode> node;
    if (blank < 0) {
        node.reset(new (std::nothrow) StandInCNode(d));
    } else {
        node.reset(new (std::nothrow) StandInMacroCNode(d, QORString(text.c_str() + blank + 1)));
    }
    if (node != nullptr) node->create_channels();
    return node;
}

StandInMacroCNode::StandInMacroCNode(CNodeDescriptor* descriptor, const QORString& name)
    : StandInCNode(descriptor), name_(name) {}
