/*
 * Groups palettes by the template they belong to, with one named list per template held in a
 * dictionary. load_palette_list acquires palettes from file references and puts them in a list;
 * the dictionary functions sort palettes into lists by their model and drop lists that become
 * empty. Lists hold plain pointers, and uses of palettes are counted elsewhere: releasing,
 * reacquiring and deleting are separate steps, and deleting a list or dictionary gives back no
 * uses.
 */
#include "TemplatePaletteList.h"

#include <algorithm>
#include <set>
#include <string>

#include "AlertHandler.h"
#include "FileUtils.h"
#include "QORMessage.h"

template class AssocESList<PalTemplate*, TemplatePaletteList*, 51, ElementTraits<PalTemplate*>, PaletteListPtrTraits>;

QOR_DEFINE_CLASS(PalTemplatePtrPaletteListPtrDict, "QORObject", 75)
QOR_DEFINE_CLASS(PalTemplatePtrPaletteListPtrAssocESList, "QORObject", 75)

void TemplatePaletteList::add(PalPalette* p) {
    // Null and palettes already present are ignored, so a palette is in the list at most once
    // through this call.
    if (p && !contains(p)) palettes_.append(p);
}

void TemplatePaletteList::remove(PalPalette* p) {
    for (auto* n = palettes_.first(); n;) {
        // Fetched before the node may be deleted.
        auto* next = palettes_.next_of(n);
        if (n->value == p) {
            palettes_.list.unlink(n);
            delete n;
        }
        n = next;
    }
}

bool TemplatePaletteList::contains(const PalPalette* p) const {
    for (const auto* n = palettes_.first(); n; n = palettes_.next_of(n))
        if (n->value == p) return true;
    return false;
}

// Counts n down along the list; a negative or too large n gives null.
PalPalette* TemplatePaletteList::palette_at(int n) const {
    if (n < 0) return nullptr;
    for (const auto* node = palettes_.first(); node; node = palettes_.next_of(node))
        if (n-- == 0) return node->value;
    return nullptr;
}

// Returns a copy of the pointers, so callers can change the list or release palettes while
// looping.
std::vector<PalPalette*> TemplatePaletteList::palettes() const {
    std::vector<PalPalette*> out;
    for (const auto* n = palettes_.first(); n; n = palettes_.next_of(n)) out.push_back(n->value);
    return out;
}

// Taken from the first palette's template. A template file inside a .crm directory yields that
// directory, and a path that is itself .crm is returned as it is. Empty when there is no palette,
// template or file.
QORString TemplatePaletteList::model_path() const {
    PalPalette* first = palette_at(0);
    if (!first || !first->inq_model()) return QORString();
    const QORFileReference* f = first->inq_model()->file();
    if (!f) return QORString();
    const QORString& path = f->local_path();
    if (path.extension() == ".crm") return path;
    return path.dir_name();
}

TemplatePaletteList* PalTemplatePtrPaletteListPtrDict::find(const PalTemplate* t) const {
    for (const Entry& e : entries_)
        if (e.model == t) return e.list;
    return nullptr;
}

void PalTemplatePtrPaletteListPtrDict::set(PalTemplate* t, TemplatePaletteList* list) {
    for (Entry& e : entries_) {
        if (e.model == t) {
            // The previous list is not deleted; its owner has to do that.
            e.list = list;
            return;
        }
    }
    entries_.push_back({t, list});
}

void PalTemplatePtrPaletteListPtrDict::remove(const PalTemplate* t) {
    // Drops just the entry. The list object survives, and remove_palette deletes it itself.
    std::erase_if(entries_, [t](const Entry& e) { return e.model == t; });
}

TemplatePaletteList* make_palette_list(const QORFileReferenceList* refs, int edit_mark, const QORString& name,
                                       ChangeManager* cm, DirtyableOb* dependant, PaletteListener* listener,
                                       PalTemplateDelegate* delegate, int kind) {
    auto* list = new TemplatePaletteList(name);
    load_palette_list(*list, refs, edit_mark, cm, dependant, listener, delegate, kind);
    return list;
}

void load_palette_list(TemplatePaletteList& list, const QORFileReferenceList* refs, int edit_mark,
                       ChangeManager* cm, DirtyableOb* dependant, PaletteListener* listener,
                       PalTemplateDelegate* delegate, int kind) {
    if (!refs) return;
    // Starts empty on each call, so names are made unique among the references loaded here, not
    // against palettes already in the list.
    std::set<std::string> names;
    for (FileRefDictIter it(refs); it.more(); it.next()) {
        const QORFileReference* ref = it.value();
        if (!ref) continue;
        PalPalette* p = acquire_palette(*ref, cm, dependant, listener, delegate);
        if (!p) {
            // A missing palette is reported and skipped; the rest still load.
            alert2(QORMessage("drawpal/MissingPaletteWarning", ref->local_path()), QORMessage("drawpal/MissingPalette"));
            continue;
        }
        if (p->file()) p->file()->set_kind(p->file()->kind() | edit_mark);
        p->set_kind(kind);
        const QORString old_name = p->inq_name();
        QORString name = old_name;
        if (names.count(name.c_str())) {
            // The second "Red" becomes "Red/a" and the third "Red/b": the last character is
            // stepped until the name is unused.
            std::string fresh = std::string(old_name.c_str()) + "/a";
            while (names.count(fresh)) ++fresh.back();
            name = fresh.c_str();
            QORFileReference folder(p->file() ? p->file()->local_path().dir_name() : QORString(), 0, false);
            alert2(QORMessage("drawpal/DuplicatePaletteNames", folder.lookup_attribute("Name"), old_name, name),
                   QORMessage("drawpal/DuplicateNames"));
            p->set_name(name);
        }
        names.insert(name.c_str());
        list.add(p);
    }
}

// Gives back one use per palette that has a file. The list keeps its pointers, so do not reach
// through them afterwards unless something else still holds the palettes.
void release_palette_list(TemplatePaletteList* list) {
    if (!list) return;
    // Copied first: a release may destroy the palette and its reference.
    for (PalPalette* p : list->palettes()) {
        if (!p->file()) continue;
        const QORFileReference ref(*p->file());
        release_palette(ref);
    }
}

// Takes another use of each palette with a file. The palettes must still be alive, since their
// file references are read here, so call it while another use holds them.
void reacquire_palette_list(TemplatePaletteList* list) {
    if (!list) return;
    for (PalPalette* p : list->palettes())
        if (p->file()) acquire_palette(*p->file());
}

// Makes a copy of source under a new name, lists it in the model and registers it. Returns null
// when the name or model path is empty or the target is taken. The palette keeps the name as
// given; just the file name is altered.
PalPalette* create_palette(QORFileReference& model, const QORString& name, const PalPalette& source,
                           bool secondary) {
    if (name.is_empty() || model.local_path().is_empty()) return nullptr;
    std::string leaf(name.c_str());
    for (char& c : leaf)
        if (c == ' ' || c == '.' || c == '/' || c == '\\') c = '_';
    leaf += ".pal";
    QORString path(model.local_path());
    path.add_path_component(leaf.c_str());
    QORFileReference ref(path, 0, false);
    // A palette is never made over a file or a palette that exists.
    if (file_exists(ref.local_path()) || palette_use_count(ref) > 0) return nullptr;
    auto* p = new PalPalette(source, true);
    p->set_kind(secondary ? PalPalette::kSecondary : PalPalette::kPrimary);
    p->set_file(ref);
    p->set_name(name);
    p->set_flag(true);
    model.add_referrer(secondary ? "SecondaryPalettes" : "Palettes", ref);
    register_palette(p);
    return p;
}

bool remove_palette_file(QORFileReference& model, PalPalette* palette) {
    if (!palette || !palette->file()) return false;
    // Copied, and the kind read, before the release, which may destroy the palette; the caller
    // must not use it afterwards. The use is released even when the model did not list the file.
    const QORFileReference ref(*palette->file());
    const int n = model.remove_referrer(palette->kind() == PalPalette::kSecondary ? "SecondaryPalettes" : "Palettes",
                                        ref);
    release_palette(ref);
    return n >= 0;
}

PalTemplatePtrPaletteListPtrDict* make_palette_list_dict() { return new PalTemplatePtrPaletteListPtrDict(); }

PalTemplatePtrPaletteListPtrDict* copy_palette_list_dict(const PalTemplatePtrPaletteListPtrDict& source) {
    auto* d = make_palette_list_dict();
    // The new lists share the palettes and take no further uses of them. Lists arise only as
    // palettes are added, so an empty list is not carried over, and the key is each palette's own
    // model.
    for (const auto& e : source.entries()) add_palette_list(*d, *e.list, &e.list->name());
    return d;
}

// Deletes the lists and the dictionary but releases no palettes; call release_palette_lists first
// when their uses are to be given back.
void delete_palette_list_dict(PalTemplatePtrPaletteListPtrDict* dict) {
    if (!dict) return;
    for (const auto& e : dict->entries()) delete e.list;
    delete dict;
}

void release_palette_lists(PalTemplatePtrPaletteListPtrDict* dict) {
    if (!dict) return;
    for (const auto& e : dict->entries()) release_palette_list(e.list);
}

void reacquire_palette_lists(PalTemplatePtrPaletteListPtrDict* dict) {
    if (!dict) return;
    for (const auto& e : dict->entries()) reacquire_palette_list(e.list);
}

TemplatePaletteList* find_palette_list(const PalTemplatePtrPaletteListPtrDict& dict, const PalTemplate* t) {
    return dict.find(t);
}

// The name matters only when this palette starts a new list; an existing list keeps its own.
void add_palette(PalTemplatePtrPaletteListPtrDict& dict, PalPalette* p, const QORString* name) {
    if (!p) return;
    TemplatePaletteList* list = dict.find(p->inq_model());
    if (!list) {
        list = new TemplatePaletteList(name ? *name : QORString(""));
        dict.set(p->inq_model(), list);
    }
    list->add(p);
}

void add_palette_list(PalTemplatePtrPaletteListPtrDict& dict, const TemplatePaletteList& list, const QORString* name) {
    // Without a name, lists created here take the name of the source list.
    for (PalPalette* p : list.palettes()) add_palette(dict, p, name ? name : &list.name());
}

void remove_palette(PalTemplatePtrPaletteListPtrDict& dict, PalPalette* p) {
    if (!p) return;
    PalTemplate* model = p->inq_model();
    TemplatePaletteList* list = dict.find(model);
    if (!list) return;
    list->remove(p);
    // An empty list does not stay in the dictionary. The entry goes before the list is deleted,
    // and pointers to that list end here.
    if (list->count() == 0) {
        dict.remove(model);
        delete list;
    }
}

PaletteListDictIter::PaletteListDictIter(const PalTemplatePtrPaletteListPtrDict& dict,
                                         const PalTemplateTable* exclude, const PalTemplateTable* include)
    : dict_(&dict), exclude_(exclude), include_(include) {
    // Moves to the first entry that passes the filters, so the iterator can be read at once.
    skip();
}

void PaletteListDictIter::skip() {
    while (more()) {
        const PalTemplate* t = dict_->entries()[n_].model;
        // A null table filters nothing. With both given, a template must be in include and absent
        // from exclude.
        const bool excluded = exclude_ && exclude_->index_of(t) != -1;
        const bool not_included = include_ && include_->index_of(t) == -1;
        if (!excluded && !not_included) return;
        ++n_;
    }
}

void PaletteListDictIter::next() {
    if (!more()) return;
    ++n_;
    skip();
}

// Counts only lists that pass the filters: with A, B, C and B excluded, n = 1 gives C. model is
// written only when a list is found.
TemplatePaletteList* palette_list_at(const PalTemplatePtrPaletteListPtrDict& dict, int n, PalTemplate** model,
                                     const PalTemplateTable* exclude, const PalTemplateTable* include) {
    if (n < 0) return nullptr;
    PaletteListDictIter it(dict, exclude, include);
    for (int i = 0; i < n && it.more(); ++i) it.next();
    if (!it.more()) return nullptr;
    if (model) *model = it.model();
    return it.list();
}

// m picks the list among those that pass the filters, n the palette in it; null if either is out
// of range.
PalPalette* palette_at(const PalTemplatePtrPaletteListPtrDict& dict, int m, int n, const PalTemplateTable* exclude,
                       const PalTemplateTable* include) {
    TemplatePaletteList* list = palette_list_at(dict, m, nullptr, exclude, include);
    return list ? list->palette_at(n) : nullptr;
}
