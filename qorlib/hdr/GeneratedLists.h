// Node and list bases of the generated linked collections, and the two list
// families built on them: EDList (doubly linked, circular through a sentinel)
// and AssocESList (singly linked key/value nodes, the buckets of the Dict
// family). Nodes come from per-node-type block pools.
#pragma once
#include <new>

#include "BlockAllocator.h"
#include "ElementTraits.h"

// ---- singly linked nodes ----

class ESNodeBase {
public:
    ESNodeBase() = default;
    // Copying is ruled out because a copied next would put two nodes in front of the same chain,
    // and both lists would delete it. clone() is the way to duplicate a node.
    ESNodeBase(const ESNodeBase&) = delete;
    ESNodeBase& operator=(const ESNodeBase&) = delete;
    // Virtual because nodes are deleted through base pointers: the derived node's key and value
    // have to be destroyed, and the deallocation function chosen has to be that of the node's own
    // type.
    virtual ~ESNodeBase();
    // A node with copies of the contents and no neighbour.
    virtual ESNodeBase* clone() const = 0;
    virtual bool inq_equal_nodes(const ESNodeBase* other) const = 0;
    virtual int node_ordering(const ESNodeBase* other) const = 0;
    virtual void print_on(QOROStream& out) const = 0;

    // Null ends the chain; every walk over it stops there.
    ESNodeBase* next = nullptr;
};

// Owning singly linked chain of nodes.
class ESNodeBaseISList : public QORObject {
    QOR_DECLARE_CLASS(ESNodeBaseISList)
public:
    ESNodeBaseISList() = default;
    ESNodeBaseISList(const ESNodeBaseISList& other);  // clones the nodes
    ESNodeBaseISList& operator=(const ESNodeBaseISList& other);
    explicit ESNodeBaseISList(QORIStream& in);
    ~ESNodeBaseISList() override;

    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;

    int count() const;
    // Appends a clone of each of the other list's nodes, in order; not onto itself.
    void append_copies(const ESNodeBaseISList& other);
    void delete_all();
    void push_front(ESNodeBase* node);
    void append(ESNodeBase* node);
    ESNodeBase* last() const;

    // Null when the list is empty. AssocESList also takes this pointer's address, so that the head
    // can be relinked in the same way as any next.
    ESNodeBase* first = nullptr;
};

// The node reader and writer of the untyped list; typed lists bring their own.
class ESNodeBaseCoOp {
public:
    static ESNodeBase* read_node(QORIStream& in);
    static void store_node(const ESNodeBase* node, QOROStream& out);
};

// ---- doubly linked nodes ----

class EDNodeBase {
public:
    EDNodeBase() = default;
    EDNodeBase(const EDNodeBase&) = delete;
    EDNodeBase& operator=(const EDNodeBase&) = delete;
    virtual ~EDNodeBase();
    // Has a body, unlike its counterpart in ESNodeBase: EDListBase embeds a plain EDNodeBase as
    // its sentinel, so this class cannot be abstract.
    virtual EDNodeBase* clone() const;
    virtual bool inq_equal_nodes(const EDNodeBase* other) const;
    virtual int node_ordering(const EDNodeBase* other) const;
    virtual void print_on(QOROStream& out) const;

    EDNodeBase* prev = nullptr;
    EDNodeBase* next = nullptr;
};

// Owning circular chain through an embedded sentinel; empty when the sentinel
// points at itself.
class EDListBase {
public:
    // The links of a new EDNodeBase are null, while is_empty() compares with the sentinel's own
    // address, so the ring has to be closed on itself before anything else uses the list.
    EDListBase();
    // The end nodes of a ring point at the sentinel inside their own list object. Copying the
    // links would tie the copy to the other list's ring, so the nodes themselves must be
    // duplicated.
    EDListBase(const EDListBase& other);
    EDListBase& operator=(const EDListBase& other);
    virtual ~EDListBase();

    int count() const;
    void print_on(QOROStream& out) const;
    bool is_empty() const { return sentinel.next == &sentinel; }
    // The sentinel is turned into null here because it holds no value: EDList casts the result to
    // its Node type, which the sentinel is not.
    EDNodeBase* first_node() const { return is_empty() ? nullptr : sentinel.next; }
    EDNodeBase* last_node() const { return is_empty() ? nullptr : sentinel.prev; }
    void append_node(EDNodeBase* node);
    void insert_after(EDNodeBase* position, EDNodeBase* node);
    // Takes the node out of the chain without deleting it.
    void unlink(EDNodeBase* node);
    void delete_all();
    void append_copies(const EDListBase& other);

    EDNodeBase sentinel;
};

// ---- EDList family ----

template <class T, int BlocksPerChunk, class Tr = ElementTraits<T>>
class EDList : public QORObject {
public:
    struct Node : EDNodeBase, PooledNode<Node, BlocksPerChunk> {
        // Value-initialised, so a built-in type starts at zero or null even when reading its value
        // later fails.
        T value{};
        Node() = default;
        explicit Node(const T& v) : value(v) {}
        // Null when memory runs out, so whoever links the clone must test it first.
        EDNodeBase* clone() const override { return new (std::nothrow) Node(value); }
        bool inq_equal_nodes(const EDNodeBase* other) const override {
            // The cast gives null for a null pointer and for a node of another type; both count as
            // unequal.
            const Node* o = dynamic_cast<const Node*>(other);
            return o && Tr::equal(value, o->value);
        }
        // All nodes tie, so a sort by this ordering has nothing to go by.
        int node_ordering(const EDNodeBase*) const override { return 0; }
        void print_on(QOROStream& out) const override { Tr::print(out, value); }
    };

    // Steps forward from its current node (the sentinel at first).
    struct Search {
        explicit Search(EDList& l) : list(&l), current(&l.list.sentinel) {}
        // Moves to the next node holding the value; false at the sentinel.
        bool find_next(const T& v) {
            // Starts after the current node, so repeated calls step through duplicates. With 5, 7,
            // 5 and a search for 5, the calls find the first node, then the third, then return
            // false.
            for (EDNodeBase* n = current->next; n != &list->list.sentinel; n = n->next) {
                if (Tr::equal(static_cast<Node*>(n)->value, v)) {
                    current = n;
                    return true;
                }
            }
            // Back at the sentinel, the next call starts again from the first node.
            current = &list->list.sentinel;
            return false;
        }
        Node* node() const { return current == &list->list.sentinel ? nullptr : static_cast<Node*>(current); }
        EDList* list;
        // Must still be in the chain when find_next() runs, since that begins by following its
        // next. Move the search on before deleting the node it stands on.
        EDNodeBase* current;
    };

    EDList() = default;
    EDList(const EDList& other) = default;
    EDList& operator=(const EDList& other) = default;
    explicit EDList(QORIStream& in);
    ~EDList() override = default;

    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override { list.print_on(out); }

    int count() const { return list.count(); }
    Node* append(const T& v);
    Node* first() const { return static_cast<Node*>(list.first_node()); }
    Node* next_of(const Node* n) const {
        // The end is recognised by this list's own sentinel, so n must belong to this list. A node
        // of another list would lead to that list's sentinel being cast to Node.
        return n->next == &list.sentinel ? nullptr : static_cast<Node*>(n->next);
    }

    EDListBase list;
};

// ---- AssocESList family ----

template <class K, class V, int BlocksPerChunk, class KT = ElementTraits<K>, class VT = ElementTraits<V>>
class AssocESList : public QORObject {
public:
    struct Node : ESNodeBase, PooledNode<Node, BlocksPerChunk> {
        K key{};
        V value{};
        Node() = default;
        Node(const K& k, const V& v) : key(k), value(v) {}
        ESNodeBase* clone() const override { return new (std::nothrow) Node(key, value); }
        bool inq_equal_nodes(const ESNodeBase* other) const override {
            const Node* o = dynamic_cast<const Node*>(other);
            // Equality takes in the value but the ordering below looks at the key alone: ("a", 1)
            // and ("a", 2) order as 0 yet are not equal.
            return o && KT::equal(key, o->key) && VT::equal(value, o->value);
        }
        int node_ordering(const ESNodeBase* other) const override {
            const Node* o = dynamic_cast<const Node*>(other);
            return o ? KT::order(key, o->key) : 0;
        }
        void print_on(QOROStream& out) const override {
            KT::print(out, key);
            VT::print(out, value);
        }
    };
    using Entry = Node;

    AssocESList() = default;
    AssocESList(const AssocESList& other) = default;
    AssocESList& operator=(const AssocESList& other) = default;
    // The result of read_members() is dropped here, so a caller learns of bad data from the
    // stream's error. The base part is read first, as storer() writes it first.
    explicit AssocESList(QORIStream& in) : QORObject(in) { read_members(in); }
    ~AssocESList() override = default;

    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        write_members(out);
    }
    void print_on(QOROStream& out) const override { list.print_on(out); }

    int count() const { return list.count(); }
    Node* first() const { return static_cast<Node*>(list.first); }
    // The first node whose key is equal, or null.
    Node* find(const K& key) const;
    // Neither this nor append() looks for the key first, so duplicates can arise. find() and
    // remove() take the one nearest the front: a pushed node hides an older one with its key, an
    // appended node stays hidden behind it.
    Node* push_front(const K& key, const V& value);
    Node* append(const K& key, const V& value);
    // Unlinks and deletes the first node with the key.
    bool remove(const K& key);
    void clear() { list.delete_all(); }

    // The members without an object record: count, then key and value per node.
    void write_members(QOROStream& out) const;
    // Replaces the nodes with those read; false (stream error set) on bad data.
    bool read_members(QORIStream& in);

    ESNodeBaseISList list;
};

template <class T, int C, class Tr>
EDList<T, C, Tr>::EDList(QORIStream& in) : QORObject(in) {
    int n = 0;
    if (!read_collection_count<Tr>(in, n)) return;
    // Nodes are made one by one as their data arrives, so a false count costs nothing.
    for (int i = 0; i < n; ++i) {
        Node* node = new (std::nothrow) Node();
        if (!node) {
            collection_read_error(in);
            return;
        }
        // Linked before its value is read, so the list already owns the node if reading fails. An
        // error in the third of five values leaves three nodes, the last perhaps incomplete;
        // callers must test the stream's error.
        list.append_node(node);
        Tr::read(in, node->value);
        if (in.error() != 0) return;
    }
}

template <class T, int C, class Tr>
void EDList<T, C, Tr>::storer(QOROStream& out) const {
    QORObject::storer(out);
    // The count goes first because the reading constructor needs it to know how many values
    // follow.
    out << list.count();
    for (const EDNodeBase* n = list.sentinel.next; n != &list.sentinel; n = n->next)
        Tr::write(out, static_cast<const Node*>(n)->value);
}

template <class T, int C, class Tr>
typename EDList<T, C, Tr>::Node* EDList<T, C, Tr>::append(const T& v) {
    Node* node = new (std::nothrow) Node(v);
    // When memory runs out the list is unchanged and the caller gets null.
    if (node) list.append_node(node);
    return node;
}

template <class K, class V, int C, class KT, class VT>
typename AssocESList<K, V, C, KT, VT>::Node* AssocESList<K, V, C, KT, VT>::find(const K& key) const {
    for (ESNodeBase* n = list.first; n; n = n->next) {
        Node* node = static_cast<Node*>(n);
        if (KT::equal(node->key, key)) return node;
    }
    return nullptr;
}

template <class K, class V, int C, class KT, class VT>
typename AssocESList<K, V, C, KT, VT>::Node* AssocESList<K, V, C, KT, VT>::push_front(const K& key,
                                                                                    const V& value) {
    Node* node = new (std::nothrow) Node(key, value);
    if (node) list.push_front(node);
    return node;
}

template <class K, class V, int C, class KT, class VT>
typename AssocESList<K, V, C, KT, VT>::Node* AssocESList<K, V, C, KT, VT>::append(const K& key,
                                                                                const V& value) {
    Node* node = new (std::nothrow) Node(key, value);
    if (node) list.append(node);
    return node;
}

template <class K, class V, int C, class KT, class VT>
bool AssocESList<K, V, C, KT, VT>::remove(const K& key) {
    // link is the address of the pointer that leads to the node, either first or the previous
    // node's next, so the head needs no case of its own. Removing b from a, b, c happens with link
    // at a's next, which is then set to c.
    for (ESNodeBase** link = &list.first; *link; link = &(*link)->next) {
        Node* node = static_cast<Node*>(*link);
        if (KT::equal(node->key, key)) {
            *link = node->next;
            // The chain already bypasses the node; clearing next leaves the deletion no path to
            // the rest. key is not read after this point, so it may refer to the key inside this
            // node.
            node->next = nullptr;
            delete node;
            return true;
        }
    }
    return false;
}

template <class K, class V, int C, class KT, class VT>
void AssocESList<K, V, C, KT, VT>::write_members(QOROStream& out) const {
    out << list.count();
    for (const ESNodeBase* n = list.first; n; n = n->next) {
        const Node* node = static_cast<const Node*>(n);
        KT::write(out, node->key);
        VT::write(out, node->value);
    }
}

template <class K, class V, int C, class KT, class VT>
bool AssocESList<K, V, C, KT, VT>::read_members(QORIStream& in) {
    // The old nodes go before anything is read, so a failed read does not bring them back.
    list.delete_all();
    int n = 0;
    in >> n;
    if (in.error() != 0) return false;
    // Checked before any node is made. A count of 0 is valid and leaves the list empty.
    if (n < 0 || n > kCollectionMaxStoredCount) {
        collection_read_error(in);
        return false;
    }
    // tail is the address of the pointer to fill next: first to begin with, then the next of the
    // newest node. This keeps the stored order without looking up the last node each time.
    ESNodeBase** tail = &list.first;
    for (int i = 0; i < n; ++i) {
        Node* node = new (std::nothrow) Node();
        if (!node) {
            collection_read_error(in);
            return false;
        }
        *tail = node;
        tail = &node->next;
        KT::read(in, node->key);
        // Skipped after a bad key, leaving the value as initialised. On failure the nodes read so
        // far stay linked, this one included: with a count of 3 and an error in the second value,
        // two remain.
        if (in.error() == 0) VT::read(in, node->value);
        if (in.error() != 0) return false;
    }
    return true;
}

// ---- instances ----

extern template class EDList<QORObPtr, 63>;
// The block count is part of the type. It must be the same here, in the class derived below and in
// the explicit instantiation, or they name different templates.
extern template class AssocESList<QORString, int, 51>;
extern template class AssocESList<QORString, QORString, 42>;
extern template class AssocESList<QORString, QORObPtr, 51>;
extern template class AssocESList<QORString, ClassDescriptorPtr, 51>;
extern template class AssocESList<QORString, CountedObjectPtr, 42>;

// Gives the template instance a class of its own to declare; the inherited constructors include
// the one that reads from a stream.
class QORObPtrEDList : public EDList<QORObPtr, 63> {
    QOR_DECLARE_CLASS(QORObPtrEDList)
public:
    using EDList::EDList;
};

// A stored 0 is not a missing key: test the node find() returns for null rather than its value.
class QORStringintAssocESList : public AssocESList<QORString, int, 51> {
    QOR_DECLARE_CLASS(QORStringintAssocESList)
public:
    using AssocESList::AssocESList;
};

class QORStringQORStringAssocESList : public AssocESList<QORString, QORString, 42> {
    QOR_DECLARE_CLASS(QORStringQORStringAssocESList)
public:
    using AssocESList::AssocESList;
};

class QORStringQORObPtrAssocESList : public AssocESList<QORString, QORObPtr, 51> {
    QOR_DECLARE_CLASS(QORStringQORObPtrAssocESList)
public:
    using AssocESList::AssocESList;
};

class QORStringClassDescriptorPtrAssocESList : public AssocESList<QORString, ClassDescriptorPtr, 51> {
    QOR_DECLARE_CLASS(QORStringClassDescriptorPtrAssocESList)
public:
    using AssocESList::AssocESList;
};

class QORStringCountedObjectPtrAssocESList : public AssocESList<QORString, CountedObjectPtr, 42> {
    QOR_DECLARE_CLASS(QORStringCountedObjectPtrAssocESList)
public:
    using AssocESList::AssocESList;
};
