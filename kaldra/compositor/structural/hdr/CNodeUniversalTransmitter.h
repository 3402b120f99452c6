// The transmitter and receiver pair, which carries a wire across the graph
// without drawing it: a receiver is wired to its transmitter as usual, but
// shows its input only while it or its transmitter is selected. The
// transmitter's column is named after its sources and each receiver's after
// its transmitter, until the user names the column otherwise.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

// The naming of a column that follows a default name: a name the user gives
// the column stops the following, and giving it the default name resumes it.
struct ColumnNameFollower {
    bool auto_name = true;
    QORString last_name;  // the column name seen at the last sync
    void sync(XSNode& node, const QORString& default_name);
};

class CNodeUniversalTransmitter : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeUniversalTransmitter)
public:
    CNodeUniversalTransmitter() = default;
    CNodeUniversalTransmitter(const CNodeUniversalTransmitter& other);
    // The follower's flag is not stored: a node read back keeps its stored
    // name, and follows again once that name equals the default one.
    explicit CNodeUniversalTransmitter(QORIStream& in);
    QORObject* copy() const override { return new (std::nothrow) CNodeUniversalTransmitter(*this); }

    CNodeOp* make_op(int output_index) override;
    bool is_structural() const override { return true; }
    void inputs_changed() override;
    void upstream_changed() override { inputs_changed(); }

    bool auto_name() const { return naming_.auto_name; }
    const QORString& last_name() const { return naming_.last_name; }

private:
    ColumnNameFollower naming_;
};

class CNodeUniversalReceiver : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeUniversalReceiver)
public:
    CNodeUniversalReceiver() = default;
    CNodeUniversalReceiver(const CNodeUniversalReceiver& other);
    explicit CNodeUniversalReceiver(QORIStream& in);
    QORObject* copy() const override { return new (std::nothrow) CNodeUniversalReceiver(*this); }

    CNodeOp* make_op(int output_index) override;
    bool is_structural() const override { return true; }
    // 0 unless the receiver or its transmitter is selected: no wire is drawn in.
    int input_count() const override;
    bool default_true_query() const override { return false; }
    void inputs_changed() override;
    QORLinkedList* upstream_nodes(bool include_grouped, bool through_hidden) const override;

    // The node at the far end of the first input connection, or null.
    CNode* transmitter() const;
    bool auto_name() const { return naming_.auto_name; }
    const QORString& last_name() const { return naming_.last_name; }

private:
    ColumnNameFollower naming_;
};
