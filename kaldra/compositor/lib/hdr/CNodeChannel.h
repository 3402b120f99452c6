// A node's input and output channels (CNodeChannel, held in two CNodeChannelSet
// arrays) and the wires between them (CNodeConnection, listed by both ends),
// with the geometry that places channels and wire ends around a node's box.
#pragma once
#include "QORLinkedList.h"
#include "Rectangle.h"
#include "Vector.h"

class CNode;
class CNodeChannelSet;
class CNodeConnection;

class CNodeChannel : public QORObject {
    QOR_DECLARE_CLASS(CNodeChannel)
public:
    explicit CNodeChannel(CNodeChannelSet* set = nullptr);
    CNodeChannel(const CNodeChannel&) = delete;
    CNodeChannel& operator=(const CNodeChannel&) = delete;
    explicit CNodeChannel(QORIStream& in);
    // Deletes the list, not the connections.
    ~CNodeChannel() override;
    void storer(QOROStream& out) const override;

    CNodeChannelSet* set() const { return set_; }
    void set_set(CNodeChannelSet* s) { set_ = s; }
    CNode* node() const;
    int index() const;
    bool is_input() const;
    const QORLinkedList& connections() const { return *connections_; }
    int connection_count() const { return connections_->count(); }
    CNodeConnection* connection(int i) const;
    int index_of_connection(const CNodeConnection* c) const;
    // Appends for a negative index, else inserts before that position.
    void add_connection(CNodeConnection* c, int index = -1);
    void remove_connection(CNodeConnection* c);
    // The declared type from the node's descriptor; 0 outside a set.
    int data_type() const;
    // Flag B of the data type; true when the type is not registered.
    bool spreads_wire_ends() const;
    double pitch() const;
    double length_x() const { return rect_.width(); }
    void set_rect(const QORRectangle& r) { rect_ = r; }
    const QORRectangle& rect() const { return rect_; }
    // Where the wire of connection a meets the channel, or the point between
    // wires for inserting one.
    Vector2 wire_end(int a, bool between) const;
    int insert_index_at(const Vector2& point) const;
    bool marked() const { return marked_; }
    void set_marked(bool m) { marked_ = m; }
    bool flagged() const { return flagged_; }
    void set_flagged(bool f) { flagged_ = f; }

private:
    CNodeChannelSet* set_ = nullptr;
    QORLinkedList* connections_;
    QORRectangle rect_;
    bool marked_ = false;
    bool flagged_ = false;
    // The type record of an old stream; kept while later records may refer to it.
    QORObject* legacy_type_ = nullptr;
};

class CNodeChannelSet : public QORObject {
    QOR_DECLARE_CLASS(CNodeChannelSet)
public:
    CNodeChannelSet(CNode* owner, int n);
    CNodeChannelSet(const CNodeChannelSet&) = delete;
    CNodeChannelSet& operator=(const CNodeChannelSet&) = delete;
    explicit CNodeChannelSet(QORIStream& in);
    ~CNodeChannelSet() override;
    void storer(QOROStream& out) const override;

    CNode* owner() const { return owner_; }
    void set_owner(CNode* n) { owner_ = n; }
    int count() const { return count_; }
    CNodeChannel* channel(int i) const { return i >= 0 && i < count_ ? channels_[i] : nullptr; }
    int index_of(const CNodeChannel* c) const;
    bool is_input_set() const;
    bool is_output_set() const;
    bool set_channel(int i, CNodeChannel* c);
    void resize(int n);
    double total_pitch() const;
    void layout(double extent);
    void relayout();
    CNodeChannel* channel_at(const Vector2& point) const;
    CNodeChannel* channel_at_shifted(const Vector2& point, const Vector2& shift) const;

private:
    CNode* owner_ = nullptr;
    int count_ = 0;
    CNodeChannel** channels_ = nullptr;
};

class CNodeConnection : public QORObject {
    QOR_DECLARE_CLASS(CNodeConnection)
public:
    CNodeConnection(CNodeChannel* source = nullptr, CNodeChannel* target = nullptr);
    CNodeConnection(const CNodeConnection&) = delete;
    CNodeConnection& operator=(const CNodeConnection&) = delete;
    explicit CNodeConnection(QORIStream& in);
    ~CNodeConnection() override;
    void storer(QOROStream& out) const override;

    CNodeChannel* source() const { return source_; }
    CNodeChannel* target() const { return target_; }
    unsigned char state() const { return state_; }
    void set_state(unsigned char s) { state_ = s; }
    void set_graph_glyph(void* g) { glyph_ = g; }
    void* graph_glyph() const { return glyph_; }

private:
    CNodeChannel* source_ = nullptr;
    CNodeChannel* target_ = nullptr;
    unsigned char state_ = 0;
    void* glyph_ = nullptr;
};
