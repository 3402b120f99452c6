// What selected glyphs leave on the application clipboard: the clipboard
// objects that their providers make, gathered in one list with the corner of
// the copied material, which travels as an object stream.
#pragma once
#include <cstddef>
#include <memory>

#include "GlyphList.h"
#include "Rectangle.h"
#include "Vector.h"

class GlyphCanvas;
class GlyphToolkit;

// The format, and the class, under which glyph material is on the clipboard.
inline constexpr const char* kGlyphClipboardFormat = "GlyphClipBoardObjectList";

// Base of the material of one provider; subclasses add their content.
class GlyphClipBoardObject : public QORObject {
    QOR_DECLARE_CLASS(GlyphClipBoardObject)
public:
    GlyphClipBoardObject() = default;
    explicit GlyphClipBoardObject(QORIStream& in) : QORObject(in) {}

    // Makes the material in the tree under the cursor, moved by the offset.
    virtual void paste(GlyphToolkit* toolkit, GlyphCanvas* cursor, const Vector2& offset) = 0;
};

// What a glyph names for the clipboard; several glyphs may name one provider.
class GlyphClipBoardProvider : public QORObject {
public:
    // Takes the material out of its glyphs; null when there is nothing to keep.
    virtual GlyphClipBoardObject* make_cut_object() = 0;
    // Leaves the glyphs as they are; null when there is nothing to keep.
    virtual GlyphClipBoardObject* make_copy_object() = 0;
    // In the coordinates of the toolkit's cursor.
    virtual QORRectangle inq_copy_bounds() = 0;
};

// Reads each element as a new object of its own: a reference back to one
// read before is bad data, so that whoever deletes the elements frees each once.
template <class P>
struct OwnedElementTraits : ElementTraits<P*> {
    static void read(QORIStream& in, P*& slot);
};

extern template class GlyphList<GlyphClipBoardObject, OwnedElementTraits<GlyphClipBoardObject>>;
extern template class GlyphList<GlyphClipBoardProvider>;

class GlyphClipBoardObjectPtrEDList : public GlyphList<GlyphClipBoardObject, OwnedElementTraits<GlyphClipBoardObject>> {
    QOR_DECLARE_CLASS(GlyphClipBoardObjectPtrEDList)
public:
    using GlyphList::GlyphList;
};

class GlyphClipBoardProviderPtrEDList : public GlyphList<GlyphClipBoardProvider> {
    QOR_DECLARE_CLASS(GlyphClipBoardProviderPtrEDList)
public:
    using GlyphList::GlyphList;
};

// The clipboard objects of one copy or cut and the minimum corner of the
// copied material. It owns the list and the objects in it.
class GlyphClipBoardObjectList : public QORObject {
    QOR_DECLARE_CLASS(GlyphClipBoardObjectList)
public:
    GlyphClipBoardObjectList(GlyphClipBoardObjectPtrEDList* objects, Vector2 reference_point);
    // The reference point as an object, then the object list as an object.
    explicit GlyphClipBoardObjectList(QORIStream& in);
    GlyphClipBoardObjectList(const GlyphClipBoardObjectList&) = delete;
    GlyphClipBoardObjectList& operator=(const GlyphClipBoardObjectList&) = delete;
    ~GlyphClipBoardObjectList() override;

    void storer(QOROStream& out) const override;

    Vector2 inq_reference_point() const { return reference_point_; }
    // Null when a stream held none.
    GlyphClipBoardObjectPtrEDList* inq_objects() const { return objects_; }

private:
    GlyphClipBoardObjectPtrEDList* objects_ = nullptr;
    Vector2 reference_point_;
};

// A list read from clipboard bytes that come from any program: null unless
// they hold a GlyphClipBoardObjectList whose elements are all clipboard
// objects and read without a stream error. Reads stay inside the bytes and
// load no library.
std::unique_ptr<GlyphClipBoardObjectList> read_glyph_clipboard_list(const unsigned char* data, std::size_t size);
