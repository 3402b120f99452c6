/*
 * Defines the list of objects that glyph copy and paste put on the clipboard, together with its
 * reference point, and reads it back from raw bytes. The list owns its objects, and storer and the
 * stream constructor must keep the same order of fields.
 */
#include "GlyphClipBoard.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "GlyphListBodies.h"
#include "ObjectPayload.h"
#include "StreamRefs.h"

QOR_DEFINE_ABSTRACT_CLASS(GlyphClipBoardObject, "QORObject", -1)
QOR_DEFINE_CLASS(GlyphClipBoardObjectPtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphClipBoardProviderPtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphClipBoardObjectList, "QORObject", -1)

template <class P>
void OwnedElementTraits<P>::read(QORIStream& in, P*& slot) {
    // A zero flag or a stream error leaves a null entry, so code that walks the list must expect
    // nulls.
    slot = nullptr;
    int flag = 0;
    in >> flag;
    if (flag != 0 && in.error() == 0) slot = read_owned<P>(in);
}

// The read above is defined in a source file, so the list that uses it is instantiated here.
template class GlyphList<GlyphClipBoardObject, OwnedElementTraits<GlyphClipBoardObject>>;
template class GlyphList<GlyphClipBoardProvider>;

GlyphClipBoardObjectList::GlyphClipBoardObjectList(GlyphClipBoardObjectPtrEDList* objects, Vector2 reference_point)
    : objects_(objects), reference_point_(reference_point) {}

GlyphClipBoardObjectList::GlyphClipBoardObjectList(QORIStream& in) : QORObject(in) {
    std::unique_ptr<QORObject> keep;
    if (const Vector2* p = read_value<Vector2>(in, keep)) reference_point_ = *p;
    if (in.error() != 0) return;
    objects_ = read_owned<GlyphClipBoardObjectPtrEDList>(in);
}

GlyphClipBoardObjectList::~GlyphClipBoardObjectList() {
    if (objects_)
        for (GlyphClipBoardObject* o : *objects_) delete o;
    delete objects_;
}

void GlyphClipBoardObjectList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(&reference_point_);
    out << static_cast<const QORObject*>(objects_);
}

std::unique_ptr<GlyphClipBoardObjectList> read_glyph_clipboard_list(const unsigned char* data, std::size_t size) {
    const QORString format(kGlyphClipboardFormat);
    std::unique_ptr<QORObject> ob = read_object_payload(data, size, format, format);
    auto* list = dynamic_cast<GlyphClipBoardObjectList*>(ob.get());
    // On a mismatch ob still owns the object and frees it. After the release below, result owns
    // it, so a single entry of the wrong class discards the whole list.
    if (!list || !list->is_a(kGlyphClipboardFormat)) return nullptr;
    ob.release();
    std::unique_ptr<GlyphClipBoardObjectList> result(list);
    if (const GlyphClipBoardObjectPtrEDList* objects = result->inq_objects())
        for (const GlyphClipBoardObject* o : *objects)
            if (o && !o->is_a("GlyphClipBoardObject")) return nullptr;
    return result;
}
