/*
 * Works out which data types can flow through each channel while a pass goes from sources to
 * targets. A channel participant combines the sets of the source outputs into the input's set; the
 * op's participant then checks or combines its inputs and gives each output a set for later ops to
 * read. Where several sets have no type in common, they are widened by accepted conversions and
 * tried again. A failed check reports a notice and returns before any output is set.
 */
#include "TypeCheck.h"

#include <memory>

#include "CData.h"
#include "CNode.h"

namespace typecheck {

// Keeps the order of a: {100, 101} with {101, 104} gives {101}. The result is collected apart so
// that a does not change while it is walked.
void intersect(cdata_tDArray& a, const cdata_tDArray& b) {
    cdata_tDArray kept(0);
    for (int i = 0; i < a.length(); ++i) {
        if (b.contains(a.at(i))) kept.append(a.at(i));
    }
    a = kept;
}

void widen(cdata_tDArray& set) {
    // Conversion pairs form no cycle, but a registry that did must not hang the
    // walk: no set grows beyond this.
    constexpr int kMaxLength = 4096;
    // The length is read afresh on each turn, so types inserted behind i are widened in their turn
    // and conversions chain: if 1 accepts 2 and 2 accepts 3, then {1} becomes {1, 2, 3}.
    for (int i = 0; i < set.length() && set.length() < kMaxLength; ++i) {
        const CDataTypeInfo* info = find_data_type(set.at(i));
        if (info == nullptr) continue;
        for (int accepted : info->accepted_types()) set.insert_at(i + 1, accepted);
    }
}

void merge_filter(cdata_tDArray& set) {
    // Walking from the end means remove_at() shifts only entries already looked at. Types without
    // a record stay in the set.
    for (int i = set.length() - 1; i >= 0; --i) {
        const CDataTypeInfo* info = find_data_type(set.at(i));
        if (info != nullptr && !info->several_connections()) set.remove_at(i);
    }
}

cdata_tDArray* all_types() {
    auto* set = new cdata_tDArray(0);
    for (const CDataTypeInfo* info : data_types()) set->append(info->number());
    return set;
}

cdata_tDArray* handled_types(const CNode& node) {
    auto* set = new cdata_tDArray(0);
    if (const CNodeDescriptor* d = node.node_class_descriptor()) {
        for (int t : d->handled_types()) set->append(t);
    }
    return set;
}

}  // namespace typecheck

using namespace typecheck;

namespace {
// Intersects copies of the sets in order (each widened first when asked),
// stopping once empty.
std::unique_ptr<cdata_tDArray> intersect_all(const std::vector<const cdata_tDArray*>& sets, bool widened,
                                             bool drop_variable) {
    // Stays null when sets is empty, so callers must rule that case out before they use the
    // result.
    std::unique_ptr<cdata_tDArray> r;
    for (const cdata_tDArray* s : sets) {
        cdata_tDArray copy(*s);
        if (widened) widen(copy);
        if (drop_variable) {
            for (int i = copy.length() - 1; i >= 0; --i) {
                if (copy.at(i) == kDataVariableA || copy.at(i) == kDataVariableB) copy.remove_at(i);
            }
        }
        if (r == nullptr) {
            r = std::make_unique<cdata_tDArray>(copy);
        } else {
            intersect(*r, copy);
        }
        if (r->length() == 0) break;
    }
    return r;
}
}  // namespace

void TypeCheckChannelParticipant::run() {
    DAGOpChannel* ch = channel();
    const int k = ch->connection_count();
    if (k == 0) return;
    std::vector<const cdata_tDArray*> sources;
    ListWalker w(ch->connections());
    while (w.next() != nullptr) {
        const cdata_tDArray* s = static_cast<DAGOpConnection*>(w.current())->source->types();
        // A source that carries no set offers nothing.
        static const cdata_tDArray empty(0);
        sources.push_back(s != nullptr ? s : &empty);
    }
    // A single source needs no agreement with others, so its set is taken as it is. It must be a
    // copy, because each channel deletes its own set.
    if (k == 1) {
        const cdata_tDArray* s = static_cast<DAGOpConnection*>(ch->connections().head()->object())->source->types();
        if (s != nullptr) ch->set_types(new cdata_tDArray(*s));
        return;
    }
    std::unique_ptr<cdata_tDArray> r = intersect_all(sources, false, false);
    if (r->length() > 0) {
        // The filter drops types that do not allow several connections, unless the node accepts
        // this input. If nothing is left, the widened attempt below still follows, and there the
        // filter applies whatever the node says.
        if (!ch->op()->node()->accepts_input_connection(ch->index())) merge_filter(*r);
        if (r->length() > 0) {
            ch->set_types(r.release());
            return;
        }
    }
    r = intersect_all(sources, true, false);
    if (r->length() == 0) {
        pass()->report(new DAGIncompatibleTypesNotice);
        return;
    }
    // The two notices differ in cause: above, no common type exists even with conversions; below,
    // common types exist but none allows several connections.
    merge_filter(*r);
    if (r->length() == 0) {
        pass()->report(new DAGMultipleConnectionsNotice);
        return;
    }
    ch->set_types(r.release());
}

void TypeCheckOrdinaryParticipant::run() {
    DAGOp* o = op();
    const CNode* node = o->node();
    const CNodeDescriptor* d = node->node_class_descriptor();
    for (int i = 0; i < o->input_count(); ++i) {
        const cdata_tDArray* s = o->input(i)->types();
        if (s == nullptr) continue;
        const int v = d != nullptr ? d->input_type(i) : 0;
        // One fitting type is enough, either v itself or a type whose record accepts v.
        bool acceptable = s->contains(v);
        for (int k = 0; !acceptable && k < s->length(); ++k) {
            const CDataTypeInfo* info = find_data_type(s->at(k));
            acceptable = info != nullptr && info->accepts(v);
        }
        if (!acceptable) {
            pass()->report(new DAGIncompatibleTypesNotice);
            return;
        }
    }
    // Reached only when no input failed, so a rejected node leaves its outputs' sets as they were.
    for (int i = 0; i < o->output_count(); ++i) {
        auto* set = new cdata_tDArray(0);
        set->append(d != nullptr ? d->output_type(i) : 0);
        o->output(i)->set_types(set);
    }
}

void TypeCheckPassThroughParticipant::run() {
    DAGOp* o = op();
    CNode* node = o->node();
    std::unique_ptr<cdata_tDArray> handled(restrict_ ? handled_types(*node) : nullptr);
    auto base = [&]() { return std::unique_ptr<cdata_tDArray>(restrict_ ? new cdata_tDArray(*handled) : all_types()); };
    const int n = o->input_count();
    std::unique_ptr<cdata_tDArray> result;
    // When the inputs tell nothing, the node offers its whole base set: the handled types if
    // restricted, otherwise all registered ones.
    if (n == 0 || (n == 1 && o->input(0)->types() == nullptr)) {
        result = base();
    } else if (n == 1 && !restrict_) {
        result = std::make_unique<cdata_tDArray>(*o->input(0)->types());
    } else {
        std::vector<const cdata_tDArray*> sets;
        for (int i = 0; i < n; ++i) {
            if (o->input(i)->types() != nullptr) sets.push_back(o->input(i)->types());
        }
        result = sets.empty() ? base() : intersect_all(sets, false, false);
        if (restrict_) intersect(*result, *handled);
        if (result->length() == 0) {
            // The second try allows conversions, but the two variable types are taken out of the
            // widened copies so that they cannot count as common ground.
            result = sets.empty() ? base() : intersect_all(sets, true, true);
            if (restrict_) intersect(*result, *handled);
            if (result->length() == 0) {
                pass()->report(new DAGIncompatibleTypesNotice);
                return;
            }
        }
    }
    // Each output needs its own copy because its channel deletes the set it holds; the original is
    // left over to hand to the node when the pass applies its results.
    for (int i = 0; i < o->output_count(); ++i) o->output(i)->set_types(new cdata_tDArray(*result));
    if (pass()->apply()) node->set_resolved_types(result.release());
}
