// Singly linked lists of pointers to the annotation objects of a drawing
// (notes, arrows). A list owns what it holds, except entries read as a
// reference back to an object another entry already owns.
#pragma once
#include <new>

#include "BlockAllocator.h"
#include "ClassDescriptor.h"
#include "GeneratedLists.h"
#include "QORIStream.h"
#include "QOROStream.h"

template <class T>
class ObPtrESList : public QORObject {
public:
    struct Node : ESNodeBase, PooledNode<Node, 84> {
        T* ptr = nullptr;
        bool owned = true;
        Node() = default;
        Node(T* p, bool o) : ptr(p), owned(o) {}
        // A clone shares the pointer and never owns it.
        ESNodeBase* clone() const override { return new (std::nothrow) Node(ptr, false); }
        bool inq_equal_nodes(const ESNodeBase* other) const override {
            const Node* o = dynamic_cast<const Node*>(other);
            return o && o->ptr == ptr;
        }
        int node_ordering(const ESNodeBase*) const override { return 0; }
        void print_on(QOROStream& out) const override {
            if (!ptr) {
                out << "NULL ";
                return;
            }
            out << "Ptr to : ";
            ptr->print_on(out);
        }
    };

    ObPtrESList() = default;
    ObPtrESList(const ObPtrESList&) = delete;
    ObPtrESList& operator=(const ObPtrESList&) = delete;
    explicit ObPtrESList(QORIStream& in) : QORObject(in) { read_members(in); }
    ~ObPtrESList() override { clear(); }

    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        write_members(out);
    }
    void print_on(QOROStream& out) const override {
        for (const Node* n = first(); n; n = next_of(n)) n->print_on(out);
    }

    int count() const { return list.count(); }
    Node* first() const { return static_cast<Node*>(list.first); }
    static Node* next_of(const Node* n) { return static_cast<Node*>(n->next); }
    // Appends an owned pointer (null allowed).
    Node* append(T* ob) {
        Node* node = new (std::nothrow) Node(ob, true);
        if (node) list.append(node);
        return node;
    }
    // Deletes the owned objects first, then the nodes.
    void clear() {
        for (Node* n = first(); n; n = next_of(n)) {
            if (n->owned) delete n->ptr;
            n->ptr = nullptr;
        }
        list.delete_all();
    }

    // Count, then per node a flag (1: set) and the object as a pointer.
    void write_members(QOROStream& out) const {
        out << list.count();
        for (const Node* n = first(); n; n = next_of(n)) {
            out << (n->ptr ? 1 : 0);
            if (n->ptr) out << static_cast<const QORObject*>(n->ptr);
        }
    }
    // Appends the nodes in stream order; false (stream error set) on bad data.
    bool read_members(QORIStream& in) {
        int n = 0;
        in >> n;
        if (in.error() != 0) return false;
        if (n < 0 || n > kCollectionMaxStoredCount) {
            collection_read_error(in);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            int flag = 0;
            in >> flag;
            if (in.error() != 0) return false;
            if (flag != 0 && flag != 1) {
                collection_read_error(in);
                return false;
            }
            T* ob = nullptr;
            bool owned = true;
            if (flag == 1) {
                QORObject* read = in.read_object(T::descriptor());
                owned = !in.last_read_was_back_reference();
                ob = dynamic_cast<T*>(read);
                if (in.error() != 0 || !ob) {
                    if (owned) delete read;
                    if (in.error() == 0) collection_read_error(in);
                    return false;
                }
            }
            Node* node = new (std::nothrow) Node(ob, owned);
            if (!node) {
                if (owned) delete ob;
                collection_read_error(in);
                return false;
            }
            list.append(node);
        }
        return true;
    }

    ESNodeBaseISList list;
};

class Arrow;
class Note;

class ArrowPtrESList : public ObPtrESList<Arrow> {
    QOR_DECLARE_CLASS(ArrowPtrESList)
public:
    ArrowPtrESList() = default;
    explicit ArrowPtrESList(QORIStream& in);
};

class NotePtrESList : public ObPtrESList<Note> {
    QOR_DECLARE_CLASS(NotePtrESList)
public:
    NotePtrESList() = default;
    explicit NotePtrESList(QORIStream& in);
};
