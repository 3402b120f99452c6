/*
 * Implements the wiring between nodes: a set holds a node's input or output channels, a channel
 * holds its connections, and a connection points to a source and a target channel. A set owns its
 * channels, whereas a connection does not own its ends. A channel's direction and data type are
 * not stored but worked out from its place in the owner's sets and the node's class descriptor.
 * The rest places channels and wire ends around the box, and reads them back while checking that
 * each object has one owner.
 */
#include "CNodeChannel.h"

#include <cmath>

#include "CData.h"
#include "CNode.h"
#include "ChannelDataType.h"
#include "GraphReadArena.h"
#include "QORClass.h"
#include "ReadLists.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/CNodeChannel";
constexpr int kMaxStoredChannels = 4096;
}  // namespace

QOR_DEFINE_CLASS(CNodeChannelSet, "QORObject", -1)
QOR_DEFINE_CLASS(CNodeChannel, "QORObject", 144)
QOR_DEFINE_CLASS(CNodeConnection, "QORObject", 132)

// CNodeChannel

CNodeChannel::CNodeChannel(CNodeChannelSet* set) : set_(set), connections_(new QORLinkedList(false)) {}

CNodeChannel::CNodeChannel(QORIStream& in) : QORObject(in), connections_(nullptr) {
    GraphReadArena::enter(this);
    const GraphReadArena::Reading reading(this);
    const int v = in.version();
    if (v < 92) {
        QORObject* old = in.read_object(ChannelDataType::descriptor());
        // Kept, and later deleted, only if this record brought the object itself; a back reference
        // belongs to something else.
        if (old != nullptr && !in.last_read_was_back_reference()) legacy_type_ = old;
    }
    if (in.error() == 0) {
        QORObject* ob = in.read_object(QORLinkedList::descriptor());
        auto* list = dynamic_cast<QORLinkedList*>(ob);
        // The list is the channel's own, and holds connections only.
        if (list != nullptr && !in.last_read_was_back_reference()) {
            connections_ = list;
            if (!holds_only<CNodeConnection>(*list)) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        } else if (ob != nullptr) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        }
    }
    // connections_ is never null after construction, and the other methods use it without a test.
    if (connections_ == nullptr) connections_ = new QORLinkedList(false);
    if (in.error() != 0) {
        // A list that failed the check may hold other objects, which connection() would cast to
        // CNodeConnection unchecked.
        connections_->clear();
        return;
    }
    if (v > 143) {
        int f = 0;
        in >> f;
        flagged_ = f != 0;
    }
}

CNodeChannel::~CNodeChannel() {
    GraphReadArena::leave(this);
    delete connections_;
    delete legacy_type_;
}

void CNodeChannel::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(connections_) << (flagged_ ? 1 : 0);
}

CNode* CNodeChannel::node() const { return set_ != nullptr ? set_->owner() : nullptr; }

int CNodeChannel::index() const { return set_ != nullptr ? set_->index_of(this) : -1; }

bool CNodeChannel::is_input() const { return set_ != nullptr && set_->is_input_set(); }

CNodeConnection* CNodeChannel::connection(int i) const {
    if (i < 0) return nullptr;
    return static_cast<CNodeConnection*>(connections_->nth(i));
}

int CNodeChannel::index_of_connection(const CNodeConnection* c) const { return connections_->index_of(c); }

// A negative index appends.
void CNodeChannel::add_connection(CNodeConnection* c, int index) {
    if (index < 0) {
        connections_->append(c);
    } else {
        connections_->insert_at(index, c);
    }
}

void CNodeChannel::remove_connection(CNodeConnection* c) {
    QORLinkOb* link = connections_->find_link(c);
    if (link == nullptr) {
        program_error_stream(kSource, 188) << "Program error.\n";
        return;
    }
    delete connections_->unlink(link);
}

// 0 stands for no type: a channel without a set or node, or in a set that its owner does not yet
// hold as inputs or outputs.
int CNodeChannel::data_type() const {
    if (set_ == nullptr || set_->owner() == nullptr) return 0;
    const int i = set_->index_of(this);
    if (i < 0) return 0;
    const CNodeDescriptor* d = set_->owner()->node_class_descriptor();
    if (d == nullptr) return 0;
    if (set_->is_input_set()) return d->input_type(i);
    if (set_->is_output_set()) return d->output_type(i);
    return 0;
}

bool CNodeChannel::spreads_wire_ends() const {
    const CDataTypeInfo* info = find_data_type(data_type());
    return info == nullptr || info->spreads_wire_ends();
}

double CNodeChannel::pitch() const { return node() != nullptr ? node()->channel_pitch() : 0.0; }

// Gives the point where wire a meets the channel or, with between, the point for a wire to be
// inserted before it. An input 0 to 30 long with three wires has slots of 10: wire 1 ends at 15,
// while the insert points 0 to 3 lie at 2.5, 10, 20 and 27.5. Outputs, and types that do not
// spread their wires, use the middle.
Vector2 CNodeChannel::wire_end(int a, bool between) const {
    // Takes the outer end of the stub: outputs lie at positive y and inputs at negative y.
    const double y = rect_.max_y() > 0 ? rect_.max_y() : rect_.min_y();
    if (!is_input() || !spreads_wire_ends()) return {(rect_.min_x() + rect_.max_x()) / 2, y};
    const int g = connection_count();
    const double h = g <= 1 ? length_x() : length_x() / g;
    const double min_x = rect_.min_x();
    if (!between) return {min_x + h * (a + 0.5), y};
    double x;
    if (g <= 0 && a <= 0) {
        x = min_x + h / 2;
    } else if (g > 0 && a <= 0) {
        x = min_x + h / 4;
    } else if (a < g) {
        x = min_x + h * a;
    } else {
        x = rect_.max_x() - h / 4;
    }
    return {x, y};
}

// Finds which place among the wires a point means, switching at the wire ends. With an input from
// 0 to 30 and three wires, x 4 gives 0, x 6 gives 1 and x 29 gives 3, which is after the last. An
// output always appends.
int CNodeChannel::insert_index_at(const Vector2& point) const {
    const int n = connection_count();
    if (!is_input()) return n;
    const double length = length_x();
    if (length <= 0.000001 || n <= 0) return 0;
    const double slot = length / n;
    const double k = std::floor((slot * 0.5 + point.x - rect_.min_x()) / slot);
    if (k < 0) return 0;
    return k >= n ? n : static_cast<int>(k);
}

// CNodeChannelSet

CNodeChannelSet::CNodeChannelSet(CNode* owner, int n) : owner_(owner), count_(n > 0 ? n : 0) {
    channels_ = new CNodeChannel*[static_cast<size_t>(count_) + 1]();
    for (int i = 0; i < count_; ++i) channels_[i] = new CNodeChannel(this);
}

CNodeChannelSet::CNodeChannelSet(QORIStream& in) : QORObject(in) {
    GraphReadArena::enter(this);
    QORObject* ob = in.read_object(CNode::descriptor());
    owner_ = dynamic_cast<CNode*>(ob);
    if (ob != nullptr && owner_ == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    int n = 0;
    if (in.error() == 0) in >> n;
    // Checked before the allocation below, so a damaged count cannot ask for a huge or negative
    // size.
    if (in.error() == 0 && (n < 0 || n > kMaxStoredChannels)) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    if (in.error() != 0) n = 0;
    // Filled with nulls: if reading stops early, count_ still covers the unread entries, and the
    // destructor can delete them harmlessly.
    channels_ = new CNodeChannel*[static_cast<size_t>(n) + 1]();
    count_ = n;
    for (int i = 0; i < n && in.error() == 0; ++i) {
        QORObject* c = in.read_object(CNodeChannel::descriptor());
        auto* channel = dynamic_cast<CNodeChannel*>(c);
        // A channel belongs to one set only, and to nothing else.
        const GraphReadArena* arena = GraphReadArena::current();
        if (channel == nullptr || channel->set() != nullptr ||
            (arena != nullptr &&
             (!arena->tracks(channel) || arena->read_by_a_list(channel) || arena->being_read(channel)))) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            break;
        }
        // Set at once, so the same channel named again in this or another set fails the test
        // above.
        channel->set_set(this);
        channels_[i] = channel;
    }
}

CNodeChannelSet::~CNodeChannelSet() {
    GraphReadArena::leave(this);
    for (int i = 0; i < count_; ++i) delete channels_[i];
    delete[] channels_;
}

void CNodeChannelSet::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(owner_) << count_;
    for (int i = 0; i < count_; ++i) out << static_cast<const QORObject*>(channels_[i]);
}

int CNodeChannelSet::index_of(const CNodeChannel* c) const {
    for (int i = 0; i < count_; ++i) {
        if (channels_[i] == c) return i;
    }
    return -1;
}

// Compares with the set the owner holds at present, so a set not yet handed to its node is neither
// input nor output.
bool CNodeChannelSet::is_input_set() const { return owner_ != nullptr && owner_->inputs() == this; }
bool CNodeChannelSet::is_output_set() const { return owner_ != nullptr && owner_->outputs() == this; }

// Replaces the pointer alone: the channel that was there is not deleted, and the new one's own set
// pointer is not changed.
bool CNodeChannelSet::set_channel(int i, CNodeChannel* c) {
    if (i < 0 || i >= count_) return false;
    channels_[i] = c;
    return true;
}

// Keeps the channels that still fit. Going from 2 to 4 adds two new ones, and from 4 to 2 deletes
// the last two. New channels have no place yet, so a layout should follow.
void CNodeChannelSet::resize(int n) {
    if (n < 0) n = 0;
    if (n == count_) return;
    auto** grown = new CNodeChannel*[static_cast<size_t>(n) + 1]();
    for (int i = 0; i < n; ++i) grown[i] = i < count_ ? channels_[i] : new CNodeChannel(this);
    for (int i = n; i < count_; ++i) delete channels_[i];
    delete[] channels_;
    channels_ = grown;
    count_ = n;
}

double CNodeChannelSet::total_pitch() const {
    double t = 0.0;
    for (int i = 0; i < count_ && owner_ != nullptr; ++i) t += owner_->channel_pitch();
    return t;
}

// Shares extent among the channels along x and puts the stubs outside the box along y. An extent
// of 52 with two channels of pitch 25 gives -26 to 0 and 0 to 26. With a width of 20 and stubs of
// 8, outputs span y 10 to 18 and inputs -18 to -10.
void CNodeChannelSet::layout(double extent) {
    if (owner_ == nullptr) return;
    const double total = total_pitch();
    if (total <= 1) return;
    const double w = owner_->get_width();
    const double s = owner_->stub_length();
    const bool output = is_output_set();
    const double y0 = output ? w / 2 : -w / 2 - s;
    const double y1 = output ? w / 2 + s : -w / 2;
    double start = -extent / 2;
    for (int i = 0; i < count_; ++i) {
        double end = start + owner_->channel_pitch() * extent / total;
        // Ends the last channel exactly on the box edge, whatever rounding the sums above have
        // gathered.
        if (i == count_ - 1) end = extent / 2;
        channels_[i]->set_rect(QORRectangle(y0, start, y1, end));
        start = end;
    }
}

// Moves the stubs to a changed width and keeps the x ranges that layout() gave. The inset draws
// them inwards: width 20, inset 2 and stubs of 8 put outputs at y 8 to 16.
void CNodeChannelSet::relayout() {
    if (owner_ == nullptr) return;
    const double w = owner_->get_width();
    const double s = owner_->stub_length();
    const double edge = w / 2 - owner_->channel_inset();
    const bool output = is_output_set();
    for (int i = 0; i < count_; ++i) {
        const QORRectangle& r = channels_[i]->rect();
        const double y0 = output ? edge : -edge - s;
        const double y1 = output ? edge + s : -edge;
        channels_[i]->set_rect(QORRectangle(y0, r.min_x(), y1, r.max_x()));
    }
}

CNodeChannel* CNodeChannelSet::channel_at(const Vector2& point) const { return channel_at_shifted(point, {0, 0}); }

CNodeChannel* CNodeChannelSet::channel_at_shifted(const Vector2& point, const Vector2& shift) const {
    if (owner_ == nullptr) return nullptr;
    // Channel rectangles are relative to the node's position. If shifted rectangles overlap, the
    // lowest index wins.
    const Vector2 p = point - owner_->position();
    for (int i = 0; i < count_; ++i) {
        QORRectangle r = channels_[i]->rect();
        r.translate(shift);
        if (r.contains(p)) return channels_[i];
    }
    return nullptr;
}

// CNodeConnection

CNodeConnection::CNodeConnection(CNodeChannel* source, CNodeChannel* target) : source_(source), target_(target) {}

CNodeConnection::CNodeConnection(QORIStream& in) : QORObject(in) {
    GraphReadArena::enter(this);
    const int v = in.version();
    // Source first, then target, as storer() writes them.
    for (CNodeChannel** end : {&source_, &target_}) {
        if (in.error() != 0) break;
        QORObject* ob = in.read_object(CNodeChannel::descriptor());
        *end = dynamic_cast<CNodeChannel*>(ob);
        if (ob != nullptr && *end == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
    // Records of versions 102 to 131 have one more number here; it is read and dropped so that the
    // next object starts at the right place.
    if (in.error() == 0 && v > 101 && v < 132) {
        int ignored = 0;
        in >> ignored;
    }
}

CNodeConnection::~CNodeConnection() { GraphReadArena::leave(this); }

void CNodeConnection::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(source_) << static_cast<const QORObject*>(target_);
}
