/*
 * Keeps three dictionaries of view factories by class name and makes views from them. A request
 * goes from the free functions to the single registry, where find walks from the class name up its
 * base names to the first factory, which then makes the view. Key-cell lookups also keep their
 * last result per thread, and a registration counter tells when that result is out of date.
 * Building a node-column interface is wrapped in a save and restore of the pending-updates flag.
 */
#include "XSheetViewRegistry.h"

#include <atomic>
#include <string>

#include "BaseCell.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Dict.h"
#include "KeyCell.h"
#include "SubColumn.h"

namespace {

PendingUpdatesFlag& pending_flag() {
    static PendingUpdatesFlag flag;
    return flag;
}

// Moves on every key-cell view registration: a kept factory is good only
// while it has not moved.
std::atomic<unsigned> key_cell_view_registrations{0};

// The last key-cell view factory found on the thread and the name it was
// found under.
struct LastKeyCellViewFactory {
    // The null factory, not this number, forces the first lookup on a thread, since the counter
    // also starts at 0.
    unsigned registrations = 0;
    std::string class_name;
    KeyCellViewFactory* factory = nullptr;
};
thread_local LastKeyCellViewFactory last_key_cell_view_factory;

}  // namespace

void install_pending_updates_flag(PendingUpdatesFlag flag) { pending_flag() = flag; }

XSheetViewRegistry& XSheetViewRegistry::instance() {
    // Allocated and left undeleted, so registrations and lookups made from static constructors or
    // destructors still find it.
    static XSheetViewRegistry* registry = new XSheetViewRegistry;
    return *registry;
}

XSheetViewRegistry::XSheetViewRegistry()
    : subcolumn_views_(new QORStringQORObPtrDict),
      key_cell_views_(new QORStringQORObPtrDict),
      node_column_uis_(new QORStringQORObPtrDict) {}

void XSheetViewRegistry::put(QORStringQORObPtrDict& dict, QORObject* factory, const QORString& class_name) {
    // Registering the same factory again adds nothing to the kept list. A replaced one must stay
    // allocated because another thread may still hold it in last_key_cell_view_factory.
    if (auto* e = dict.find(class_name); e != nullptr && e->value != nullptr && e->value != factory)
        replaced_.push_back(e->value);
    dict.set(class_name, factory);
}

void XSheetViewRegistry::register_subcolumn_view(SubColumnViewFactory* factory, QORString class_name) {
    put(*subcolumn_views_, factory, class_name);
}

void XSheetViewRegistry::register_key_cell_view(KeyCellViewFactory* factory, QORString class_name) {
    put(*key_cell_views_, factory, class_name);
    // Counted after the dictionary is changed. Were it counted before, a lookup in between could
    // keep the old factory under the new number and go on using it.
    key_cell_view_registrations.fetch_add(1, std::memory_order_acq_rel);
}

void XSheetViewRegistry::register_node_column_ui(NodeColumnUIFactory* factory, QORString class_name) {
    put(*node_column_uis_, factory, class_name);
}

QORObject* XSheetViewRegistry::find(const QORStringQORObPtrDict& dict, const QORString& class_name) {
    // A chain of base names is finite in a sound registry; the bound keeps a
    // cycle from hanging the lookup. The name is copied only to walk the chain.
    const QORString* name = &class_name;
    QORString base;
    for (int depth = 0; depth < 256; ++depth) {
        // A name stored with a null factory counts as unregistered, so the walk goes on to its
        // base class.
        if (auto* e = dict.find(*name); e != nullptr && e->value != nullptr) return e->value;
        ClassManager* classes = ClassManager::instance();
        ClassDescriptor* d = classes != nullptr ? classes->inq_descriptor(*name) : nullptr;
        // The walk ends without a result at a class the class registry does not know, or at a root
        // with no base name.
        if (d == nullptr || d->base_name().is_empty()) return nullptr;
        // The descriptor was found through the old name, so base may be overwritten now; from here
        // on name points at this local copy.
        base = d->base_name();
        name = &base;
    }
    return nullptr;
}

SubColumnView* XSheetViewRegistry::make_subcolumn_view(QORString class_name, SubColumn* subcolumn,
                                                       SubColumnView* parent) {
    // The cast holds because only register_subcolumn_view fills this dictionary; the other two
    // rely on the same rule.
    auto* f = static_cast<SubColumnViewFactory*>(find(*subcolumn_views_, class_name));
    return f != nullptr ? f->make(subcolumn, parent) : nullptr;
}

KeyCellView* XSheetViewRegistry::make_key_cell_view(const QORString& class_name, BaseCell* cell, SubColumnView* holder,
                                                   int frame) {
    return make_key_cell_view(class_name.c_str(), cell, holder, frame);
}

KeyCellView* XSheetViewRegistry::make_key_cell_view(const char* class_name, BaseCell* cell, SubColumnView* holder,
                                                   int frame) {
    // The comparison and the assignment to std::string below need a real string, so null becomes
    // an empty name.
    if (class_name == nullptr) class_name = "";
    LastKeyCellViewFactory& last = last_key_cell_view_factory;
    // Read before the lookup: if a registration comes in during it, the kept number is already
    // behind and the next call searches again.
    const unsigned registrations = key_cell_view_registrations.load(std::memory_order_acquire);
    KeyCellViewFactory* f = last.factory;
    // A failed lookup leaves a null factory, so failures are not remembered and the chain is
    // walked each time.
    if (f == nullptr || last.registrations != registrations || last.class_name != class_name) {
        f = static_cast<KeyCellViewFactory*>(find(*key_cell_views_, QORString(class_name)));
        last.registrations = registrations;
        last.class_name = class_name;
        last.factory = f;
    }
    return f != nullptr ? f->make(cell, holder, frame) : nullptr;
}

XSNodeColumnUI* XSheetViewRegistry::make_node_column_ui(QORString class_name) {
    auto* f = static_cast<NodeColumnUIFactory*>(find(*node_column_uis_, class_name));
    if (f == nullptr) return nullptr;
    const PendingUpdatesFlag flag = pending_flag();
    // The flag is saved, cleared while the factory runs, then written back, which discards
    // whatever the factory set. For example, if it was false and the factory turns it on, it ends
    // false. Without a read hook the saved value counts as false.
    const bool pending = flag.read != nullptr && flag.read();
    if (flag.write != nullptr) flag.write(false);
    XSNodeColumnUI* ui = f->make();
    if (flag.write != nullptr) flag.write(pending);
    return ui;
}

void register_subcolumn_view(SubColumnViewFactory* factory, QORString class_name) {
    XSheetViewRegistry::instance().register_subcolumn_view(factory, class_name);
}

void register_key_cell_view(KeyCellViewFactory* factory, QORString class_name) {
    XSheetViewRegistry::instance().register_key_cell_view(factory, class_name);
}

void register_node_column_ui(NodeColumnUIFactory* factory, QORString class_name) {
    XSheetViewRegistry::instance().register_node_column_ui(factory, class_name);
}

SubColumnView* make_subcolumn_view(QORString class_name, SubColumn* subcolumn, SubColumnView* parent) {
    return XSheetViewRegistry::instance().make_subcolumn_view(class_name, subcolumn, parent);
}

KeyCellView* make_key_cell_view(QORString class_name, BaseCell* cell, SubColumnView* holder, int frame) {
    return XSheetViewRegistry::instance().make_key_cell_view(class_name, cell, holder, frame);
}

KeyCellView* make_key_cell_view(const char* class_name, BaseCell* cell, SubColumnView* holder, int frame) {
    return XSheetViewRegistry::instance().make_key_cell_view(class_name, cell, holder, frame);
}

XSNodeColumnUI* make_node_column_ui(QORString class_name) {
    return XSheetViewRegistry::instance().make_node_column_ui(class_name);
}

SubColumnView* make_subcolumn_view(SubColumn* subcolumn, SubColumnView* parent) {
    return subcolumn != nullptr ? make_subcolumn_view(subcolumn->class_name(), subcolumn, parent) : nullptr;
}

KeyCellView* make_key_cell_view(KeyCell* cell) {
    // The cell supplies its own frame, and the factory receives a null holder, which it must
    // accept.
    return cell != nullptr ? make_key_cell_view(cell->class_name(), cell, nullptr, cell->frame()) : nullptr;
}
