/*
 * Keeps a list of drawing ids for each numbered model, each id paired with a palette lookup table
 * and one of them current. ModelDrawingTable turns a model into its number through the
 * PalTemplateTable it was built on and passes the call to the list at that index. A lookup that
 * finds no model, list or entry ends in null or -1, and adding for an unknown model does nothing.
 */
#include "ModelDrawingTable.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"

#include "PalTemplateTable.h"

QOR_DEFINE_CLASS(DrawingAndRenderer, "QORObject", 55)
QOR_DEFINE_CLASS(DrawingAndRendererPtrDArray, "QORObject", 75)

template class DArray<DrawingAndRenderer*>;

void DrawingAndRenderer::storer(QOROStream& out) const { QORObject::storer(out); }

// Null entries keep their place, so current_ picks the same position in the copy as in the source.
ModelDrawingList::ModelDrawingList(const ModelDrawingList& other) : current_(other.current_) {
    for (int i = 0; i < other.entries_.size; ++i) {
        const DrawingAndRenderer* e = other.entries_[i];
        entries_.append(e ? new DrawingAndRenderer(*e) : nullptr);
    }
}

ModelDrawingList::~ModelDrawingList() {
    for (int i = 0; i < entries_.size; ++i) delete entries_[i];
}

void ModelDrawingList::add(int drawing_id, PaletteLookupTable* table, bool make_current) {
    const int before = entries_.size;
    auto* e = new DrawingAndRenderer(drawing_id, table);
    entries_.append(e);
    if (entries_.size != before + 1) {
        // The array could not grow; the entry is not kept.
        delete e;
        return;
    }
    // A negative current_ means nothing is chosen yet, so the next entry added becomes current
    // even without make_current.
    if (make_current || current_ < 0) current_ = before;
}

int ModelDrawingList::current_drawing_id() const { return drawing_id_at(current_); }

int ModelDrawingList::drawing_id_at(int i) const {
    const DrawingAndRenderer* e = entry_at(i);
    return e ? e->drawing_id() : -1;
}

const DrawingAndRenderer* ModelDrawingList::entry_at(int i) const {
    return i >= 0 && i < entries_.size ? entries_[i] : nullptr;
}

ModelDrawingTable::ModelDrawingTable(const PalTemplateTable* models) : models_(models) {
    int highest = -1;
    if (models_)
        for (PalTemplateTableIterator it(*models_); it.valid(); it.next()) highest = it.number();
    // The size comes from the last number visited, so the iterator must go in rising order. Gaps
    // get a list too: numbers 0 and 3 make four lists, and no models make none.
    lists_.resize(static_cast<std::size_t>(highest + 1));
    for (auto& l : lists_) l = std::make_unique<ModelDrawingList>();
}

ModelDrawingTable::ModelDrawingTable(const ModelDrawingTable& other) : models_(other.models_) {
    lists_.reserve(other.lists_.size());
    for (const auto& l : other.lists_) lists_.push_back(std::make_unique<ModelDrawingList>(*l));
}

ModelDrawingTable::~ModelDrawingTable() = default;

ModelDrawingList* ModelDrawingTable::list_at(int number) const {
    return number >= 0 && number < count() ? lists_[static_cast<std::size_t>(number)].get() : nullptr;
}

ModelDrawingList* ModelDrawingTable::list_for(const PalTemplate* model) const {
    if (!model || !models_) return nullptr;
    const int number = models_->model_number(model);
    // 255 stands for a model without a number, so it is turned away before it can be used as an
    // index.
    return number == 255 ? nullptr : list_at(number);
}

void ModelDrawingTable::add(const PalTemplate* model, int drawing_id, PaletteLookupTable* table, bool make_current) {
    if (ModelDrawingList* l = list_for(model)) l->add(drawing_id, table, make_current);
}

int ModelDrawingTable::current_drawing_for(const PalTemplate* model) const {
    const ModelDrawingList* l = list_for(model);
    return l ? l->current_drawing_id() : -1;
}
