// A tool for tests: records every call, in order, with its id.
#pragma once
#include <string>
#include <vector>

#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "GraphicTool.h"

// Several tools can share one log, which then keeps the order of calls across them; the id in
// front tells them apart, as in "2:down".
struct ToolLog {
    std::vector<std::string> calls;  // "<id>:<call>"
};

class FakeGraphicTool : public GraphicTool {
public:
    // The log is not owned and must outlive the tool, because the destructor still writes
    // "deleted" to it. With a null log nothing is recorded.
    FakeGraphicTool(int id, ToolLog* log) : id_(id), log_(log) {}
    ~FakeGraphicTool() override { note("deleted"); }
    int id() const { return id_; }
    bool handles_keys = false;

    void activate(ToolController&) override { note("activate"); }
    void deactivate(ToolController&) override { note("deactivate"); }
    void press(GraphicEvent&) override { note("down"); }
    void drag(GraphicEvent&) override { note("drag"); }
    void release(GraphicEvent&) override { note("up"); }
    void move(GraphicEvent&) override { note("move"); }
    void wheel(GraphicEvent&) override { note("wheel"); }
    void leave() override { note("leave"); }
    // The call is logged whether or not handles_keys lets the tool claim the key.
    bool key_down(GraphicKeyEvent&) override { note("key_down"); return handles_keys; }
    bool key_up(GraphicKeyEvent&) override { note("key_up"); return handles_keys; }
    void modifiers_changed(GraphicKeyEvent&) override { note("modifiers"); }
    void refresh() override { note("refresh"); }

private:
    void note(const char* what) {
        if (log_) log_->calls.push_back(std::to_string(id_) + ":" + what);
    }
    int id_;
    ToolLog* log_;
};
