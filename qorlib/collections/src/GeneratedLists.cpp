/*
 * Implements two lists whose nodes carry their own links. ESNodeBaseISList runs through next from
 * first to null, while EDListBase is a ring closed by a sentinel that is part of the list object.
 * Both own their nodes: copying clones them, and assignment and destruction delete the old ones.
 * The end of the code instantiates association lists for string keys and registers the list
 * classes.
 */
#include "GeneratedLists.h"

#include <iostream>

#include "QORClass.h"

// ---- ESNodeBase and its list ----

ESNodeBase::~ESNodeBase() = default;

ESNodeBaseISList::ESNodeBaseISList(const ESNodeBaseISList& other) : QORObject(other) {
    append_copies(other);
}

ESNodeBaseISList& ESNodeBaseISList::operator=(const ESNodeBaseISList& other) {
    // Without this test delete_all would destroy the very nodes that are to be copied.
    if (this == &other) return *this;
    delete_all();
    append_copies(other);
    return *this;
}

ESNodeBaseISList::ESNodeBaseISList(QORIStream& in) : QORObject(in) {
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0) {
        collection_read_error(in);
        return;
    }
    // tail points to the link to be filled next, at first the head itself and then the next field
    // of the latest node, so an empty list needs no special case.
    ESNodeBase** tail = &first;
    for (int i = 0; i < n; ++i) {
        ESNodeBase* node = ESNodeBaseCoOp::read_node(in);
        if (!node) break;
        *tail = node;
        tail = &node->next;
    }
}

ESNodeBaseISList::~ESNodeBaseISList() {
    delete_all();
}

void ESNodeBaseISList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << count();
    for (const ESNodeBase* n = first; n; n = n->next) ESNodeBaseCoOp::store_node(n, out);
}

void ESNodeBaseISList::print_on(QOROStream& out) const {
    qor_write_plain(out, "ESNodeBaseISList size = ");
    out << count();
    qor_write_plain(out, "\n{\n");
    int i = 0;
    for (const ESNodeBase* n = first; n; n = n->next, ++i) {
        qor_write_plain(out, "Member (");
        out << i;
        qor_write_plain(out, ") ");
        n->print_on(out);
        qor_write_plain(out, "\n");
    }
    qor_write_plain(out, "}\n");
}

int ESNodeBaseISList::count() const {
    int n = 0;
    for (const ESNodeBase* p = first; p; p = p->next) ++n;
    return n;
}

void ESNodeBaseISList::append_copies(const ESNodeBaseISList& other) {
    // Appending a list to itself would never end, since each copy would become another node to
    // copy.
    if (this == &other) return;
    ESNodeBase** tail = &first;
    while (*tail) tail = &(*tail)->next;
    for (const ESNodeBase* n = other.first; n; n = n->next) {
        ESNodeBase* c = n->clone();
        if (!c) return;
        // If clone copied the link as well, this list would run on into the nodes of the other.
        c->next = nullptr;
        *tail = c;
        tail = &c->next;
    }
}

void ESNodeBaseISList::delete_all() {
    ESNodeBase* n = first;
    // The list is already empty while the nodes are being deleted.
    first = nullptr;
    while (n) {
        ESNodeBase* following = n->next;
        delete n;
        n = following;
    }
}

// Takes over the node, which must not be in a list already because its link is overwritten.
void ESNodeBaseISList::push_front(ESNodeBase* node) {
    if (!node) return;
    node->next = first;
    first = node;
}

void ESNodeBaseISList::append(ESNodeBase* node) {
    if (!node) return;
    node->next = nullptr;
    // Walks the whole list, so building a long one by repeated calls takes quadratic time;
    // append_copies avoids this by keeping its tail.
    ESNodeBase** tail = &first;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

ESNodeBase* ESNodeBaseISList::last() const {
    ESNodeBase* n = first;
    while (n && n->next) n = n->next;
    return n;
}

ESNodeBase* ESNodeBaseCoOp::read_node(QORIStream&) {
    program_error_stream("\\qorlib\\collections\\src\\ESNodeBaseCoOp", __LINE__)
        << "ESNodeBaseCoOp::read_node not implemented\n";
    return nullptr;
}

void ESNodeBaseCoOp::store_node(const ESNodeBase*, QOROStream&) {
    program_error_stream("\\qorlib\\collections\\src\\ESNodeBaseCoOp", __LINE__)
        << "ESNodeBaseCoOp::store_node not implemented\n";
}

// ---- EDNodeBase and its list ----

EDNodeBase::~EDNodeBase() = default;

EDNodeBase* EDNodeBase::clone() const {
    std::cerr << "EDNodeBase::clone not implemented\n";
    return nullptr;
}

bool EDNodeBase::inq_equal_nodes(const EDNodeBase*) const {
    std::cerr << "EDNodeBase::inq_equal_nodes not implemented\n";
    return false;
}

int EDNodeBase::node_ordering(const EDNodeBase*) const {
    std::cerr << "EDNodeBase::node_ordering not implemented\n";
    return 0;
}

void EDNodeBase::print_on(QOROStream& out) const {
    qor_write_plain(out, "EDNodeBase ");
}

EDListBase::EDListBase() {
    // An empty list is a sentinel linked to itself, so insert_after and unlink never meet a null
    // neighbour.
    sentinel.next = &sentinel;
    sentinel.prev = &sentinel;
}

// The default constructor runs first, because append_copies needs a closed ring to insert into.
EDListBase::EDListBase(const EDListBase& other) : EDListBase() {
    append_copies(other);
}

EDListBase& EDListBase::operator=(const EDListBase& other) {
    if (this == &other) return *this;
    delete_all();
    append_copies(other);
    return *this;
}

EDListBase::~EDListBase() {
    delete_all();
}

int EDListBase::count() const {
    int n = 0;
    for (const EDNodeBase* p = sentinel.next; p != &sentinel; p = p->next) ++n;
    return n;
}

void EDListBase::print_on(QOROStream& out) const {
    qor_write_plain(out, "EDListBase size = ");
    out << count();
    qor_write_plain(out, "\n{\n");
    int i = 0;
    for (const EDNodeBase* n = sentinel.next; n != &sentinel; n = n->next, ++i) {
        qor_write_plain(out, "Member (");
        out << i;
        qor_write_plain(out, ") ");
        n->print_on(out);
        qor_write_plain(out, "\n");
    }
    qor_write_plain(out, "}\n");
}

void EDListBase::append_node(EDNodeBase* node) {
    // sentinel.prev is the last node, or the sentinel itself in an empty list, so appending needs
    // no walk.
    insert_after(sentinel.prev, node);
}

// Passing the sentinel as position inserts at the front. The old neighbour is reached through
// position->next, so that link must be changed last.
void EDListBase::insert_after(EDNodeBase* position, EDNodeBase* node) {
    if (!position || !node) return;
    node->prev = position;
    node->next = position->next;
    position->next->prev = node;
    position->next = node;
}

void EDListBase::unlink(EDNodeBase* node) {
    // A null next marks a node that is in no list, so unlinking it a second time does nothing. The
    // sentinel has to stay, as it holds the ring together.
    if (!node || node == &sentinel || !node->next) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

void EDListBase::delete_all() {
    while (sentinel.next != &sentinel) {
        EDNodeBase* n = sentinel.next;
        // Unlinking moves sentinel.next on, which is what brings the loop to its end, and takes
        // the node out of the ring before it is deleted.
        unlink(n);
        delete n;
    }
}

void EDListBase::append_copies(const EDListBase& other) {
    if (this == &other) return;
    for (const EDNodeBase* n = other.sentinel.next; n != &other.sentinel; n = n->next) {
        EDNodeBase* c = n->clone();
        // A null from clone, which is what the base version returns, ends the copy with the nodes
        // made so far.
        if (!c) return;
        append_node(c);
    }
}

// ---- instances ----

template class EDList<QORObPtr, 63>;
template class AssocESList<QORString, int, 51>;
template class AssocESList<QORString, QORString, 42>;
template class AssocESList<QORString, QORObPtr, 51>;
template class AssocESList<QORString, ClassDescriptorPtr, 51>;
template class AssocESList<QORString, CountedObjectPtr, 42>;

QOR_DEFINE_CLASS(ESNodeBaseISList, "QORObject", 75)
QOR_DEFINE_CLASS(QORObPtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringintAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORObPtrAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringClassDescriptorPtrAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringCountedObjectPtrAssocESList, "QORObject", 75)
