// The node-column UI of universal receivers: the page that lists the
// transmitters of the graph, and the tuning of the inspected receivers to one
// of them (or to none) in one undo step.
#pragma once
#include <memory>
#include <vector>

#include "CNodeGraph.h"
#include "NodeColumnUI.h"
#include "QORString.h"

class CNode;
class MFCRecieveNodeInspector;
class ReceiverColumnUI;
class SceneGraphGlyphManager;

// Watches a scene graph for the receiver page: a change of the graph's
// structure fills the page again.
class ReceiverGraphWatcher : public CNodeGraphWatcher {
public:
    ReceiverGraphWatcher(CNodeGraph* graph, ReceiverColumnUI* ui) : CNodeGraphWatcher(graph), ui_(ui) {}
    void frames_changed(bool) override {}
    void structure_changed() override;

private:
    ReceiverColumnUI* ui_;
};

class ReceiverColumnUI : public XSNodeColumnUI {
public:
    // The current index with two or more columns inspected, or none with a node.
    static constexpr int kMultiple = -2;

    // One for the program, made on first use with its page.
    static ReceiverColumnUI& instance();
    ~ReceiverColumnUI() override;

    InspectorPage* inspector_page() override;
    ControlResizer* page_resizer() override;
    using XSNodeColumnUI::refresh_page;
    // Fills the page's list when a column is inspected; the graph is watched from then on.
    void refresh_page() override;

    // The transmitters of the inspected graph, in graph order, as the page last read them.
    int transmitter_count() const { return static_cast<int>(transmitters_.size()); }
    CNode* transmitter(int i) const;
    // Reads the transmitters of the first inspected column's graph again.
    void read_transmitters();
    // kMultiple for several columns (or a first one without a node); else the
    // index of the receiver's transmitter, -1 when it has none listed.
    int current_index() const;
    // The node's name; its node type's menu name when it has none.
    QORString display_name(int i) const;
    // Every inspected receiver disconnected, then wired to transmitter i when
    // the graph allows it (none for i = count, "Not Connected"); one undo step
    // "universal/UndoTuneReceiver", committed also when nothing could be wired.
    void tune(int i);

    MFCRecieveNodeInspector& page();
    const ReceiverGraphWatcher* watcher() const { return watcher_.get(); }

private:
    ReceiverColumnUI();
    // The manager the wire records of the node's graph go through.
    SceneGraphGlyphManager* manager_for(CNode& node);

    std::unique_ptr<MFCRecieveNodeInspector> page_;
    std::vector<CNode*> transmitters_;  // not owned
    std::unique_ptr<ReceiverGraphWatcher> watcher_;
    std::vector<std::unique_ptr<SceneGraphGlyphManager>> windowless_;
};
