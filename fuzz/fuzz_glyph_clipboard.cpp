// Reads arbitrary bytes as glyph clipboard payloads from another program and
// as streamed glyph lists, arrays and stacks: the first byte picks the class,
// the rest is the object stream. Whatever the bytes, a read must give nothing
// or a whole object of the class asked for (a clipboard list only with
// clipboard objects in it), never a crash, a hang, a read outside the bytes,
// an allocation the bytes do not pay for, or a library load.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "ByteReader.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "GlyphCanvas.h"
#include "GlyphOffset.h"
#include "GlyphClipBoard.h"
#include "GlyphCollections.h"
#include "HeaderIStream.h"
#include "NoLibraryLoads.h"

namespace {

// Stand-ins of the registered glyphs and clipboard objects of other
// subsystems, so that elements can be read and not only refused.
class FuzzGlyph : public Glyph {
    QOR_DECLARE_CLASS(FuzzGlyph)
public:
    explicit FuzzGlyph(QORIStream& in) {
        in.register_object(this);
        in >> number_;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << number_;
    }
    void draw(GlyphPainter*) override {}
    void compute_bounds() override {}

private:
    int number_ = 0;
};

class FuzzClipObject : public GlyphClipBoardObject {
    QOR_DECLARE_CLASS(FuzzClipObject)
public:
    explicit FuzzClipObject(QORIStream& in) : GlyphClipBoardObject(in) { in >> x_ >> y_; }
    void storer(QOROStream& out) const override {
        GlyphClipBoardObject::storer(out);
        out << x_;
        out << y_;
    }
    void paste(GlyphToolkit*, GlyphCanvas*, const Vector2&) override {}

private:
    double x_ = 0.0, y_ = 0.0;
};

}  // namespace

QOR_DEFINE_CLASS(FuzzGlyph, "QORObject", -1)
QOR_DEFINE_CLASS(FuzzClipObject, "GlyphClipBoardObject", -1)

namespace {

const char* const kClasses[] = {
    "GlyphPtrEDList",  "GlyphOffsetPtrEDList",  "GlyphInstancePtrEDList", "GlyphClipBoardObjectPtrEDList",
    "GlyphClipBoardProviderPtrEDList", "GlyphPtrEDListRWItPtrDArray", "GlyphPtrDArray", "GlyphToolkitPtrDArray",
    "GlyphOffsetPtrDArray", "Matrix44DArray", "GlyphPtrEDListRWItPtrStack", "GlyphPtrStack",
};
constexpr std::size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// Non-owning collections leave what they read to the caller: each object once.
template <class Range>
void delete_elements(const Range& elements) {
    std::vector<const QORObject*> seen;
    for (const auto* e : elements) {
        if (e == nullptr || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
    }
    for (const QORObject* e : seen) delete e;
}

template <class Array>
void delete_array_elements(const Array& a) {
    if (a.size < 0 || a.size > a.allocated) __builtin_trap();
    delete_elements(std::vector<std::remove_pointer_t<decltype(a.elements)>>(a.elements, a.elements + a.size));
}

void check_and_free(QORObject* ob) {
    if (auto* l = dynamic_cast<GlyphPtrEDList*>(ob)) delete_elements(*l);
    if (auto* l = dynamic_cast<GlyphOffsetPtrEDList*>(ob)) delete_elements(*l);
    if (auto* l = dynamic_cast<GlyphInstancePtrEDList*>(ob)) delete_elements(*l);
    if (auto* l = dynamic_cast<GlyphClipBoardObjectPtrEDList*>(ob)) delete_elements(*l);
    if (auto* l = dynamic_cast<GlyphClipBoardProviderPtrEDList*>(ob)) delete_elements(*l);
    if (auto* a = dynamic_cast<GlyphPtrDArray*>(ob)) delete_array_elements(*a);
    if (auto* a = dynamic_cast<GlyphOffsetPtrDArray*>(ob)) delete_array_elements(*a);
    if (auto* s = dynamic_cast<GlyphPtrStack*>(ob)) delete_array_elements(s->array);
    if (auto* a = dynamic_cast<GlyphToolkitPtrDArray*>(ob)) {
        for (int i = 0; i < a->size; ++i)
            if (a->elements[i] != nullptr) __builtin_trap();
    }
    if (auto* m = dynamic_cast<Matrix44DArray*>(ob)) {
        if (m->size < 0 || m->size > m->allocated) __builtin_trap();
    }
    delete ob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    if (choice >= kClassCount) {
        // The paste's own reader, on the bytes as the clipboard hands them over.
        std::vector<unsigned char> bytes(data + 1, data + size);
        bytes.push_back(0);
        std::unique_ptr<GlyphClipBoardObjectList> list = read_glyph_clipboard_list(bytes.data(), bytes.size());
        if (list && list->inq_objects())
            for (const GlyphClipBoardObject* o : *list->inq_objects())
                if (o && !o->is_a("GlyphClipBoardObject")) __builtin_trap();
        return 0;
    }
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor(QORString(kClasses[choice]));
    if (d == nullptr) __builtin_trap();
    NoLibraryLoads no_loads;
    ByteReader source(data + 1, static_cast<int>(size - 1));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(d);
    if (ob == nullptr) return 0;
    if (in.error() != 0 || !ob->class_descriptor()->is_derived_from(QORString(kClasses[choice]))) __builtin_trap();
    if (!in.last_read_was_back_reference()) check_and_free(ob);
    return 0;
}
