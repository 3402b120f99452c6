/*
 * Describes one class of node: its menu name, category, channel counts and types, and the factory
 * that makes its nodes. A descriptor built in code carries a factory; one read from a stream has
 * none until set_read_function copies it from a live descriptor. Registration passes the
 * descriptor to CNodeGenericOpRegistry, which calls add_generic_op for matching operations.
 * Channel types come either from one common type or from two per-channel arrays, and input_type
 * and output_type hide which form is in use.
 */
#include "CNodeDescriptor.h"

#include "CNode.h"
#include "CNodeGenericOp.h"
#include "QORClass.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/CNodeDescriptor";
// More channels than any node type has: a larger stored count is a damaged stream.
constexpr int kMaxStoredChannels = 4096;
}  // namespace

QOR_DEFINE_CLASS(CNodeDescriptor, "ClassDescriptor", 106)

CNodeDescriptor::CNodeDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                                 ClassManager* registry, const char* menu_name, int category, bool hidden,
                                 int input_count, int output_count, int common_type, CNodeFactory factory)
    // Joins the registry only once built, so that its own registration hook runs.
    : ClassDescriptor(name, base_name, read_fn, version, nullptr),
      menu_name_(menu_name),
      category_(category),
      hidden_(hidden),
      input_count_(input_count),
      output_count_(output_count),
      common_type_(common_type),
      factory_(factory) {
    if (registry != nullptr) registry->add(this);
}

// The two type arrays are kept as pointers, not copied, so they must outlive the descriptor and
// hold at least input_count and output_count entries.
CNodeDescriptor::CNodeDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                                 ClassManager* registry, const char* menu_name, int category, bool hidden,
                                 int input_count, int output_count, const int* input_types,
                                 const int* output_types, CNodeFactory factory)
    : ClassDescriptor(name, base_name, read_fn, version, nullptr),
      menu_name_(menu_name),
      category_(category),
      hidden_(hidden),
      input_count_(input_count),
      output_count_(output_count),
      input_types_(input_types),
      output_types_(output_types),
      factory_(factory) {
    if (registry != nullptr) registry->add(this);
}

CNodeDescriptor::CNodeDescriptor(QORIStream& in) : ClassDescriptor(in) {
    const int v = in.version();
    in.register_object(&menu_name_);
    read_string(in, menu_name_);
    in >> category_ >> input_count_ >> output_count_ >> common_type_;
    if (in.error() != 0) return;
    // The counts are checked before they size read_types_. With both at most 4096 the sum cannot
    // overflow, and zeroing them on failure keeps later loops off channels that were not read.
    if (input_count_ < 0 || input_count_ > kMaxStoredChannels || output_count_ < 0 ||
        output_count_ > kMaxStoredChannels) {
        input_count_ = output_count_ = 0;
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    // A common type of 0 means that types are stored per channel, inputs first. With 2 inputs and
    // 1 output, read_types_ gets 3 entries and output_types_ points at entry 2, so the vector must
    // not be resized afterwards.
    if (common_type_ == 0) {
        read_types_.assign(static_cast<size_t>(input_count_ + output_count_), 0);
        for (int i = 0; i < input_count_ + output_count_ && in.error() == 0; ++i) in >> read_types_[static_cast<size_t>(i)];
        input_types_ = read_types_.data();
        output_types_ = read_types_.data() + input_count_;
    }
    // Streams up to version 105 hold no hidden flag, so hidden_ keeps its initial value for them.
    if (v > 105) {
        int h = 0;
        in >> h;
        hidden_ = h != 0;
    }
}

CNodeDescriptor::~CNodeDescriptor() { delete generic_ops_; }

void CNodeDescriptor::storer(QOROStream& out) const {
    ClassDescriptor::storer(out);
    out.store(menu_name_);
    out << category_ << input_count_ << output_count_ << common_type_;
    if (common_type_ == 0) {
        // Going through the accessors writes a 0 for a missing array, so the number of entries
        // still agrees with the stored counts.
        for (int i = 0; i < input_count_; ++i) out << input_type(i);
        for (int i = 0; i < output_count_; ++i) out << output_type(i);
    }
    out << (hidden_ ? 1 : 0);
}

void CNodeDescriptor::on_registered() { CNodeGenericOpRegistry::instance().add_node_descriptor(this); }

void CNodeDescriptor::set_read_function(ClassDescriptor* other) {
    ClassDescriptor::set_read_function(other);
    if (auto* live = dynamic_cast<CNodeDescriptor*>(other)) {
        // A factory already present wins over the live descriptor's.
        if (factory_ == nullptr) factory_ = live->factory_;
    }
}

int CNodeDescriptor::input_type(int i) const {
    // The common type is returned before the index is looked at, so even an index out of range
    // gets it. Per-channel types give 0 there.
    if (common_type_ != 0) return common_type_;
    if (i < 0 || i >= input_count_ || input_types_ == nullptr) return 0;
    return input_types_[i];
}

int CNodeDescriptor::output_type(int i) const {
    if (common_type_ != 0) return common_type_;
    if (i < 0 || i >= output_count_ || output_types_ == nullptr) return 0;
    return output_types_[i];
}

CNode* CNodeDescriptor::make_node(CNodeGraph* graph, unsigned char* result) {
    // Loading the library may supply the factory, hence the second test before giving up with
    // null.
    if (factory_ == nullptr) load_dll();
    if (factory_ == nullptr) {
        program_error_stream(kSource, 246) << "Can not make new node (null function): " << name().c_str() << ".\n";
        return nullptr;
    }
    CNode* node = factory_(graph, result);
    if (node != nullptr) node->create_channels();
    return node;
}

void CNodeDescriptor::add_generic_op(CNodeGenericOpDescriptor* d) {
    if (generic_ops_ == nullptr) generic_ops_ = new QORLinkedList(false);
    generic_ops_->append(d);
}

std::vector<int> CNodeDescriptor::handled_types() const {
    std::vector<int> types;
    if (generic_ops_ == nullptr) return types;
    ListWalker w(*generic_ops_);
    while (w.next() != nullptr) {
        // Types come in the order of attachment, and a type served by two operations appears
        // twice.
        if (auto* op = dynamic_cast<CNodeGenericOpDescriptor*>(w.current())) types.push_back(op->data_type());
    }
    return types;
}
