// Per colour model of a level, the drawings that use the model, each with the
// level's lookup table, and one current entry: what a palette window renders
// to show the model's colours on a real drawing of the level.
#pragma once
#include <memory>
#include <vector>

#include "DArray.h"

class PalTemplate;
class PalTemplateTable;
class PaletteLookupTable;

// A drawing of the drawing object provider (its id, -1 for none) and a lookup
// table it does not own. Nothing of it is streamed.
class DrawingAndRenderer : public QORObject {
    QOR_DECLARE_CLASS(DrawingAndRenderer)
public:
    DrawingAndRenderer(int drawing_id, PaletteLookupTable* table) : drawing_id_(drawing_id), table_(table) {}
    // Reads nothing: a read entry holds no drawing and no table.
    explicit DrawingAndRenderer(QORIStream& in) : QORObject(in) {}
    DrawingAndRenderer(const DrawingAndRenderer& other) = default;
    DrawingAndRenderer& operator=(const DrawingAndRenderer&) = delete;
    void storer(QOROStream& out) const override;

    int drawing_id() const { return drawing_id_; }
    PaletteLookupTable* table() const { return table_; }

private:
    int drawing_id_ = -1;
    PaletteLookupTable* table_ = nullptr;
};

extern template class DArray<DrawingAndRenderer*>;

// The stored array of entry pointers; it does not delete its entries.
class DrawingAndRendererPtrDArray : public DArray<DrawingAndRenderer*> {
    QOR_DECLARE_CLASS(DrawingAndRendererPtrDArray)
public:
    using DArray::DArray;
};

class ModelDrawingList {
public:
    ModelDrawingList() = default;
    // The same current position; new entries with the same ids and tables.
    ModelDrawingList(const ModelDrawingList& other);
    ModelDrawingList& operator=(const ModelDrawingList&) = delete;
    ~ModelDrawingList();

    // The new entry becomes current when make_current or when none was.
    void add(int drawing_id, PaletteLookupTable* table, bool make_current);
    int current_drawing_id() const;
    int current_position() const { return current_; }
    int count() const { return entries_.size; }
    // -1 outside 0 .. count() - 1.
    int drawing_id_at(int i) const;
    // Null outside 0 .. count() - 1.
    const DrawingAndRenderer* entry_at(int i) const;

private:
    int current_ = -1;
    DrawingAndRendererPtrDArray entries_;
};

class ModelDrawingTable {
public:
    // One empty list per model number up to the highest one in the table.
    explicit ModelDrawingTable(const PalTemplateTable* models);
    ModelDrawingTable(const ModelDrawingTable& other);
    ModelDrawingTable& operator=(const ModelDrawingTable&) = delete;
    ~ModelDrawingTable();

    // Null for a null model, one not in the model table, or one beyond the lists.
    ModelDrawingList* list_for(const PalTemplate* model) const;
    // Nothing when the model has no list.
    void add(const PalTemplate* model, int drawing_id, PaletteLookupTable* table, bool make_current);
    // -1 when the model has no list or its list no entry.
    int current_drawing_for(const PalTemplate* model) const;

    const PalTemplateTable* models() const { return models_; }
    int count() const { return static_cast<int>(lists_.size()); }
    ModelDrawingList* list_at(int number) const;

private:
    const PalTemplateTable* models_;
    std::vector<std::unique_ptr<ModelDrawingList>> lists_;
};
