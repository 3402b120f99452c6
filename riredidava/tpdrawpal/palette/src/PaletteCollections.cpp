/*
 * Reads and writes a list of palette pointers so that its order survives the round trip, refusing
 * counts outside the collection limit.
 */
#include "PaletteCollections.h"

template class EDList<PalPalette*, 63>;

QOR_DEFINE_CLASS(PalPalettePtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(PalPaletteCPtrEDList, "QORObject", 75)

PalPaletteCPtrEDList::PalPaletteCPtrEDList(QORIStream& in) {
    // As the root's read constructor: later back references resolve to this list.
    in.register_object(this);
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0 || n > collection_count_limit<ElementTraits<PalPalette*>>()) {
        collection_read_error(in);
        return;
    }
    for (int i = 0; i < n; ++i) {
        PalPalette* p = nullptr;
        ElementTraits<PalPalette*>::read(in, p);
        if (in.error() != 0) return;
        push_front(p);
    }
}

void PalPaletteCPtrEDList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << list.count();
    // Written back to front because the reader pushes each item to the front: A, B, C is stored as
    // C, B, A and reads back as A, B, C.
    for (const EDNodeBase* n = list.sentinel.prev; n != &list.sentinel; n = n->prev)
        ElementTraits<PalPalette*>::write(out, static_cast<const Node*>(n)->value);
}

void PalPaletteCPtrEDList::push_front(PalPalette* p) {
    Node* node = new (std::nothrow) Node(p);
    if (node) list.insert_after(&list.sentinel, node);
}
