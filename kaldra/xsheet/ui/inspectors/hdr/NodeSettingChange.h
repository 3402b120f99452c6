// The undo record of a node setting chosen on its column's page (a setting
// kept outside the node's tracks): puts the new or old value into the node,
// then tells the node's column (frame 1, or every frame) and refreshes it so
// that views and renders follow.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "Change.h"

class CNode;
class SubColumn;

class NodeSettingChange : public Change {
public:
    using Setter = std::function<void(bool to_new)>;
    // Made after the edit; apply sets the new value again.
    NodeSettingChange(SubColumn* column, bool invalidates_all, Setter set)
        : column_(column), invalidates_all_(invalidates_all), set_(std::move(set)) {}
    void apply() override { put(true); }
    void revert() override { put(false); }
    // The value in place and the column told; also what the page calls first.
    void put(bool to_new);

private:
    SubColumn* column_;
    bool invalidates_all_;
    Setter set_;
};

// Puts every made change in place and files them as one step per graph under
// the message `message_key`; a node out of any graph takes its value alone.
void commit_node_settings(std::vector<std::pair<CNode*, NodeSettingChange*>>& made, const char* message_key);
