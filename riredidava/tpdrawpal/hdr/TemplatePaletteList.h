// The palettes of one colour model gathered in a named list, and the dictionary
// from colour model to its list through which levels pick palette n of model m.
// Lists hold one registry use of each palette; deleting a list releases none.
#pragma once
#include <memory>
#include <vector>

#include "PalPalette.h"
#include "PaletteCollections.h"
#include "PalTemplateTable.h"

class TemplatePaletteList {
public:
    explicit TemplatePaletteList(const QORString& name) : name_(name) {}
    TemplatePaletteList(const TemplatePaletteList&) = delete;
    TemplatePaletteList& operator=(const TemplatePaletteList&) = delete;

    int count() const { return palettes_.count(); }
    const QORString& name() const { return name_; }
    // Appends the palette unless the list holds it.
    void add(PalPalette* p);
    void remove(PalPalette* p);
    bool contains(const PalPalette* p) const;
    PalPalette* palette_at(int n) const;
    // The folder of the model the palettes belong to; empty when unknown.
    QORString model_path() const;
    // The palettes in insertion order.
    std::vector<PalPalette*> palettes() const;

private:
    PalPalettePtrEDList palettes_;
    QORString name_;
};

class PaletteListIter {
public:
    explicit PaletteListIter(const TemplatePaletteList& l) : list_(&l) {}
    bool more() const { return n_ < list_->count(); }
    void next() { ++n_; }
    PalPalette* palette() const { return list_->palette_at(n_); }

private:
    const TemplatePaletteList* list_;
    int n_ = 0;
};

// A model's list as the dictionary's bucket list streams it: the list is not
// an object and is not written (a read entry has none); compared by identity.
struct PaletteListPtrTraits : UnstoredTraits<TemplatePaletteList*> {
    static constexpr bool never_equal = false;
    static bool equal(const TemplatePaletteList* a, const TemplatePaletteList* b) { return a == b; }
};

extern template class AssocESList<PalTemplate*, TemplatePaletteList*, 51, ElementTraits<PalTemplate*>,
                                  PaletteListPtrTraits>;

// The registered bucket list of model-to-list associations. Its stream form
// is the count, then per entry the model only: a presence flag and, when
// set, the model as a typed object.
class PalTemplatePtrPaletteListPtrAssocESList
    : public AssocESList<PalTemplate*, TemplatePaletteList*, 51, ElementTraits<PalTemplate*>, PaletteListPtrTraits> {
    QOR_DECLARE_CLASS(PalTemplatePtrPaletteListPtrAssocESList)
public:
    using AssocESList::AssocESList;
};

// Colour model to its palette list. Walks follow the order in which the models
// were entered, so that model positions agree from run to run.
class PalTemplatePtrPaletteListPtrDict : public QORObject {
    QOR_DECLARE_CLASS(PalTemplatePtrPaletteListPtrDict)
public:
    PalTemplatePtrPaletteListPtrDict() = default;
    explicit PalTemplatePtrPaletteListPtrDict(QORIStream& in) : QORObject(in) {}
    PalTemplatePtrPaletteListPtrDict(const PalTemplatePtrPaletteListPtrDict&) = delete;
    PalTemplatePtrPaletteListPtrDict& operator=(const PalTemplatePtrPaletteListPtrDict&) = delete;

    struct Entry {
        PalTemplate* model;
        TemplatePaletteList* list;
    };
    TemplatePaletteList* find(const PalTemplate* t) const;
    // Replaces the list of a present model.
    void set(PalTemplate* t, TemplatePaletteList* list);
    void remove(const PalTemplate* t);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

TemplatePaletteList* make_palette_list(const QORFileReferenceList* refs, int edit_mark, const QORString& name,
                                       ChangeManager* cm, DirtyableOb* dependant, PaletteListener* listener,
                                       PalTemplateDelegate* delegate, int kind);
void load_palette_list(TemplatePaletteList& list, const QORFileReferenceList* refs, int edit_mark,
                       ChangeManager* cm, DirtyableOb* dependant, PaletteListener* listener,
                       PalTemplateDelegate* delegate, int kind);
void release_palette_list(TemplatePaletteList* list);
void reacquire_palette_list(TemplatePaletteList* list);

// A new palette copied from source, to be saved in the model folder under a
// file named after the name; null for an empty name or a file that exists.
PalPalette* create_palette(QORFileReference& model, const QORString& name, const PalPalette& source,
                           bool secondary);
bool remove_palette_file(QORFileReference& model, PalPalette* palette);

PalTemplatePtrPaletteListPtrDict* make_palette_list_dict();
PalTemplatePtrPaletteListPtrDict* copy_palette_list_dict(const PalTemplatePtrPaletteListPtrDict& source);
void delete_palette_list_dict(PalTemplatePtrPaletteListPtrDict* dict);
void release_palette_lists(PalTemplatePtrPaletteListPtrDict* dict);
void reacquire_palette_lists(PalTemplatePtrPaletteListPtrDict* dict);
TemplatePaletteList* find_palette_list(const PalTemplatePtrPaletteListPtrDict& dict, const PalTemplate* t);
void add_palette(PalTemplatePtrPaletteListPtrDict& dict, PalPalette* p, const QORString* name = nullptr);
void add_palette_list(PalTemplatePtrPaletteListPtrDict& dict, const TemplatePaletteList& list,
                      const QORString* name = nullptr);
void remove_palette(PalTemplatePtrPaletteListPtrDict& dict, PalPalette* p);
TemplatePaletteList* palette_list_at(const PalTemplatePtrPaletteListPtrDict& dict, int n, PalTemplate** model,
                                     const PalTemplateTable* exclude, const PalTemplateTable* include);
PalPalette* palette_at(const PalTemplatePtrPaletteListPtrDict& dict, int m, int n, const PalTemplateTable* exclude,
                       const PalTemplateTable* include);

class PaletteListDictIter {
public:
    PaletteListDictIter(const PalTemplatePtrPaletteListPtrDict& dict, const PalTemplateTable* exclude,
                        const PalTemplateTable* include);
    bool more() const { return n_ < dict_->entries().size(); }
    void next();
    TemplatePaletteList* list() const { return more() ? dict_->entries()[n_].list : nullptr; }
    PalTemplate* model() const { return more() ? dict_->entries()[n_].model : nullptr; }

private:
    void skip();
    const PalTemplatePtrPaletteListPtrDict* dict_;
    const PalTemplateTable* exclude_;
    const PalTemplateTable* include_;
    size_t n_ = 0;
};
