/*
 * Keeps an order over a list held elsewhere: order_ maps each position to an index and holds every
 * index from 0 to size-1 once. It starts as the identity, move shifts one entry, and reorder_for
 * rebuilds it when the names change. The stream constructor accepts an array only if it keeps that
 * rule. Names are looked up through the order and stay where they are.
 */
#include "QOROrdering.h"

#include <vector>

#include "IntBuffer.h"
#include "QORClass.h"
#include "TypeDecoder.h"

QOR_DEFINE_CLASS(QOROrdering, "QORObject", -1)

namespace {

intDArray* identity(int count) {
    auto* a = new intDArray(count > 0 ? count : 0);
    for (int i = 0; i < a->size; ++i) a->elements[i] = i;
    return a;
}

// Every index 0 to size-1 exactly once.
bool is_permutation(const intDArray& a) {
    std::vector<bool> seen(static_cast<size_t>(a.size), false);
    for (int i = 0; i < a.size; ++i) {
        const int v = a.elements[i];
        // The range test comes first because v indexes seen. With size 3, {2, 0, 1} passes and {0,
        // 0, 2} fails at its second entry; size values in range without a repeat leave no gap, so
        // none is looked for.
        if (v < 0 || v >= a.size || seen[static_cast<size_t>(v)]) return false;
        seen[static_cast<size_t>(v)] = true;
    }
    return true;
}

}  // namespace

QOROrdering::QOROrdering(int count) : order_(identity(count)) {}

QOROrdering::QOROrdering(const QOROrdering& other) : QORObject(other), order_(new intDArray(other.count())) {
    for (int i = 0; i < order_->size; ++i) order_->elements[i] = other.order_->elements[i];
}

QOROrdering::QOROrdering(QORIStream& in) : QORObject(in), order_(nullptr) {
    auto* read = dynamic_cast<intDArray*>(in.read_object(intDArray::descriptor()));
    const bool shared = in.last_read_was_back_reference();
    if (read != nullptr && in.error() == 0 && is_permutation(*read)) {
        // An array someone else already holds is copied, never owned twice.
        order_ = shared ? new intDArray(*read) : read;
        return;
    }
    if (read != nullptr || in.error() == 0) collection_read_error(in);
    // The stream has failed, so it no longer answers references to what it read.
    if (read != nullptr && !shared) delete read;
    // An empty order rather than null, since the other methods use order_ without a test.
    order_ = identity(0);
}

QOROrdering::~QOROrdering() { delete order_; }

void QOROrdering::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(order_);
}

int QOROrdering::at(int position) const {
    if (position < 0 || position >= order_->size) return -1;
    return order_->elements[position];
}

// The inverse of at, found by a linear search: in {2, 0, 1}, index 2 is at position 0.
int QOROrdering::position_of(int index) const {
    for (int k = 0; k < order_->size; ++k)
        if (order_->elements[k] == index) return k;
    return -1;
}

int QOROrdering::move(int from, int to) {
    if (from == to) return to;
    if (from < 0) return from;
    if (from > count() - 1 || to < 0 || to > count() - 1) return from;
    const int entry = order_->elements[from];
    // The target is the entry's position in the finished order: in {0, 1, 2, 3}, move(0, 2) leaves
    // {1, 2, 3} and then gives {1, 2, 0, 3}.
    order_->remove_at(from);
    order_->insert_at(to, entry);
    return to;
}

const QORString& QOROrdering::element_at(const QORStringDArray& names, int position) const {
    // Static, because the reference returned must outlive the call.
    static const QORString empty;
    const int index = at(position);
    if (index < 0 || index >= names.size) return empty;
    return names.elements[index];
}

std::unique_ptr<IntBuffer> QOROrdering::indexes_in_order() const {
    auto buffer = std::make_unique<IntBuffer>();
    for (int k = 0; k < order_->size; ++k) buffer->append(order_->elements[k]);
    return buffer;
}

std::unique_ptr<IntBuffer> QOROrdering::indexes_in_reverse_order() const {
    auto buffer = std::make_unique<IntBuffer>();
    for (int k = order_->size - 1; k >= 0; --k) buffer->append(order_->elements[k]);
    return buffer;
}

// With old names a, b, c in order {2, 0, 1} and new names x, a, c, y, the matches give {2, 1}, x
// stays in front and y goes last: {0, 2, 1, 3}. The vanished b drops out.
void QOROrdering::reorder_for(const QORStringDArray& old_names, const QORStringDArray& new_names) {
    const int m = new_names.size > 0 ? new_names.size : 0;
    std::vector<bool> marked(static_cast<size_t>(m), false);
    std::vector<int> result;
    result.reserve(static_cast<size_t>(m));
    // Names that existed, in their old order; equal new names go together at
    // the first old position that matches them.
    for (int k = 0; k < count(); ++k) {
        const int old_index = at(k);
        if (old_index < 0 || old_index >= old_names.size) continue;
        const QORString& name = old_names.elements[old_index];
        for (int j = 0; j < m; ++j) {
            if (!marked[static_cast<size_t>(j)] && new_names.elements[j] == name) {
                marked[static_cast<size_t>(j)] = true;
                result.push_back(j);
            }
        }
    }
    // New names at the head of the list stay at the head.
    int leading = 0;
    while (leading < m && !marked[static_cast<size_t>(leading)]) ++leading;
    std::vector<int> fresh;
    fresh.reserve(static_cast<size_t>(m));
    for (int j = 0; j < leading; ++j) fresh.push_back(j);
    fresh.insert(fresh.end(), result.begin(), result.end());
    for (int j = leading; j < m; ++j)
        if (!marked[static_cast<size_t>(j)]) fresh.push_back(j);

    // The leading, matched and remaining indexes don't overlap and together cover 0 to m-1, so
    // fresh has exactly m entries and the result is a permutation again.
    auto* rebuilt = new intDArray(m);
    for (int k = 0; k < m; ++k) rebuilt->elements[k] = fresh[static_cast<size_t>(k)];
    delete order_;
    order_ = rebuilt;
}
