/*
 * Keeps a folder of palettes for each model key and tells the folder's watchers when that set
 * changes. Calls on the repository look the folder up by key, act on it, and mark it dirty where
 * the change has to be saved; store_records then has the dirty folders that have a model reference
 * write their files. A palette entry carries a use count and a window, and release closes the
 * window when the count falls to 0. Windows are opened, raised and closed through the installed
 * ColumnUIServices. The stream constructors must read fields in the order in which the storer
 * methods write them.
 */
#include "KaldraPaletteRepo.h"

#include <charconv>
#include <climits>
#include <memory>
#include <string_view>

#include "ColumnUIServices.h"
#include "FileUtils.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "ProgramError.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StreamRefs.h"
#include "TemplatePaletteList.h"

QOR_DEFINE_CLASS(KaldraPalette, "QORObject", -1)
QOR_DEFINE_CLASS(KaldraPaletteFolderWatcher, "QORObject", -1)
QOR_DEFINE_CLASS(KaldraPaletteFolder, "QORObject", -1)
QOR_DEFINE_CLASS(KaldraPaletteRepo, "QORObject", -1)

namespace {

ColumnUIServices*& services_slot() {
    static ColumnUIServices* services = nullptr;
    return services;
}

// The repository's lists are stored as a count and the objects; the reader
// takes only objects of the list's class read here.
void store_list(QOROStream& out, const QORLinkedList& list) {
    out << list.count();
    ListWalker w(list);
    while (w.next() != nullptr) out << static_cast<const QORObject*>(w.current());
}

template <class T>
void read_list(QORIStream& in, QORLinkedList& list) {
    int n = 0;
    in >> n;
    if (in.error() == 0 && n < 0) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        // Held by a unique_ptr until it is appended, so an object that came with a stream error is
        // freed. A null object is skipped, and the list then ends up shorter than the count.
        std::unique_ptr<T> ob = read_owned_unique<T>(in, false);
        if (ob != nullptr && in.error() == 0) list.append(ob.release());
    }
}

// The number of a palette file named "New-<n>.<ext>": the digits after "New-"
// up to the last "."; 0 without digits, -1 for a leaf not so named.
int new_palette_number(std::string_view leaf) {
    constexpr std::string_view prefix = "New-";
    if (leaf.substr(0, prefix.size()) != prefix) return -1;
    const size_t dot = leaf.rfind('.');
    if (dot == std::string_view::npos || dot < prefix.size()) return -1;
    const std::string_view digits = leaf.substr(prefix.size(), dot - prefix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Leading digits only; none (or a sign) gives 0, too many the largest.
    if (ec == std::errc::result_out_of_range) return INT_MAX - 1;
    return ec == std::errc() && end != digits.data() && n >= 0 ? n : 0;
}

// n is the number to beat, so calls can be chained over several lists; leaves not named New- give
// -1 and never win against a start of 0.
int highest_new_palette(const QORFileReferenceList* list, int n) {
    for (FileRefDictIter it(list); it.more(); it.next()) {
        const QORFileReference* ref = it.value();
        if (ref == nullptr) continue;
        const QORString leaf = ref->local_path().leaf_name();
        const int k = new_palette_number(leaf.c_str() != nullptr ? leaf.c_str() : "");
        if (k > n) n = k;
    }
    return n;
}

// A shared file's edit mark.
void mark_edited(QORFileReference* ref) {
    if (ref != nullptr) ref->set_kind(ref->kind() | 1);
}

}  // namespace

ColumnUIServices* ColumnUIServices::installed() { return services_slot(); }
void ColumnUIServices::install(ColumnUIServices* services) { services_slot() = services; }

KaldraPalette::KaldraPalette(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    in >> use_count_;
    if (in.error() == 0) palette_ = read_borrowed<PalPalette>(in);
}

// Closes the window but does not delete palette_: the entry only points at it.
KaldraPalette::~KaldraPalette() { close_window(); }

void KaldraPalette::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Always one pointer, null or not, as the reader expects.
    out << use_count_ << static_cast<const QORObject*>(palette_);
}

// Does nothing without a window, so release, close_windows and the destructor can all call it.
// window_ is cleared after the service has run, and also when no service is installed.
void KaldraPalette::close_window() {
    if (window_ == nullptr) return;
    if (ColumnUIServices* s = ColumnUIServices::installed()) s->close_palette_window(*this);
    window_ = nullptr;
}

KaldraPaletteFolderWatcher::KaldraPaletteFolderWatcher(QORIStream& in) : QORObject(in) {
    // The column the watcher stands for belongs to the sheet: only a reference back.
    if (in.error() == 0) read_borrowed<QORObject>(in);
}

void KaldraPaletteFolderWatcher::storer(QOROStream& out) const {
    QORObject::storer(out);
    // A null takes the place of the column reference, because the reader takes one pointer here.
    out << static_cast<const QORObject*>(nullptr);
}

KaldraPaletteFolder::KaldraPaletteFolder(const QORString& model_key) : model_key_(model_key) {}

KaldraPaletteFolder::KaldraPaletteFolder(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    read_string(in, model_key_);
    if (in.error() == 0) read_list<KaldraPalette>(in, palettes_);
    // Watchers are the sheet's palette columns: a read folder has none.
    QORLinkedList read_watchers(true);
    // The list is read although it is dropped, since the stream has to be moved past it for
    // whatever follows.
    if (in.error() == 0) read_list<KaldraPaletteFolderWatcher>(in, read_watchers);
}

KaldraPaletteFolder::~KaldraPaletteFolder() { delete model_reference_; }

void KaldraPaletteFolder::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, model_key_);
    store_list(out, palettes_);
    // This is the count of an empty watcher list, written as an int: the reader calls read_list
    // here and would otherwise take the next data for a count. The model reference is not written,
    // so a folder read back needs set_model_reference before store_records will save it.
    out << 0;
}

KaldraPalette* KaldraPaletteFolder::entry(int index) const {
    return index >= 0 && index < palettes_.count() ? static_cast<KaldraPalette*>(palettes_.at(index)) : nullptr;
}

// Takes ownership: the old reference is deleted here and the last one by the destructor. Passing
// the present pointer again must change nothing, or the reference being kept would be deleted.
void KaldraPaletteFolder::set_model_reference(QORFileReference* reference) {
    if (reference == model_reference_) return;
    delete model_reference_;
    model_reference_ = reference;
}

// Goes on after a failure, so one bad file does not hold back the others, and returns the first
// error. With two dirty palettes where the first save returns 5 and the second 0, the second
// palette is marked as saved, the result is 5 and dirty_ stays set, so the next store_records
// tries the folder again.
int KaldraPaletteFolder::store() {
    int first_error = 0;
    auto note = [&](int e) {
        if (e != 0 && first_error == 0) first_error = e;
    };
    for (int i = 0; i < palette_count(); ++i) {
        PalPalette* p = entry(i)->palette();
        QORFileReference* file = p != nullptr ? p->file() : nullptr;
        // Without a path there is nowhere to write; the palette's template and arrange map are
        // passed over with it, and no error is noted.
        if (file == nullptr || file->local_path().is_empty()) continue;
        // A new palette has no file yet; an edited one is dirty.
        if (p->is_dirty() || !file_exists(file->local_path())) {
            const int e = save_palette(*p, file->local_path());
            note(e);
            if (e == 0) p->set_dirty(false);
        }
        // Its name is kept beside it.
        if (file->is_dirty()) note(file->save_side_data());
        PalTemplate* t = p->inq_template();
        if (t != nullptr && t->is_dirty() && t->file() != nullptr) {
            const int e = save_template(*t, template_path_of_model(t->file()->local_path()));
            note(e);
            if (e == 0) t->set_dirty(false);
        }
        PalArrangeMap* m = p->inq_arrange_map();
        if (m != nullptr && m->is_dirty() && m->file() != nullptr) {
            const int e = save_arrange_map(*m, m->file()->local_path());
            note(e);
            if (e == 0) m->set_dirty(false);
        }
    }
    if (model_reference_ != nullptr) note(model_reference_->save_side_data());
    if (first_error == 0) dirty_ = false;
    return first_error;
}

KaldraPaletteRepo::KaldraPaletteRepo(QORIStream& in) : QORObject(in) {
    if (in.error() == 0) read_list<KaldraPaletteFolder>(in, folders_);
}

KaldraPaletteRepo::~KaldraPaletteRepo() = default;

void KaldraPaletteRepo::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_list(out, folders_);
}

// The key must not be in use yet, since nothing checks for it here and folder() returns the first
// match. Returns null when memory runs out.
KaldraPaletteFolder* KaldraPaletteRepo::add_model(const QORString& key) {
    auto* f = new (std::nothrow) KaldraPaletteFolder(key);
    if (f != nullptr) folders_.append(f);
    return f;
}

KaldraPaletteFolder* KaldraPaletteRepo::folder(const QORString& key) const {
    ListWalker w(folders_);
    while (w.next() != nullptr) {
        auto* f = static_cast<KaldraPaletteFolder*>(w.current());
        if (f->model_key() == key) return f;
    }
    return nullptr;
}

void KaldraPaletteRepo::set_model_reference(const QORString& key, QORFileReference* reference) {
    if (KaldraPaletteFolder* f = folder(key)) {
        f->set_model_reference(reference);
    } else {
        // The caller has given the reference away in either case, so with no folder to own it, it
        // is deleted here.
        delete reference;
    }
}

QORFileReference* KaldraPaletteRepo::model_reference(const QORString& key) const {
    KaldraPaletteFolder* f = folder(key);
    return f != nullptr ? f->model_reference() : nullptr;
}

int KaldraPaletteRepo::palette_count(const QORString& key) const {
    KaldraPaletteFolder* f = folder(key);
    return f != nullptr ? f->palette_count() : 0;
}

QORString KaldraPaletteRepo::palette_name(const QORString& key, int index) const {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return QORString("Unknown");
    KaldraPalette* e = f->entry(index);
    return e != nullptr && e->palette() != nullptr ? e->palette()->name() : QORString("");
}

PalPalette* KaldraPaletteRepo::palette_at(const QORString& key, int index) const {
    KaldraPaletteFolder* f = folder(key);
    KaldraPalette* e = f != nullptr ? f->entry(index) : nullptr;
    return e != nullptr ? e->palette() : nullptr;
}

bool KaldraPaletteRepo::has_palette(const QORString& key, const QORString& name) const {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return false;
    for (int i = 0; i < f->palette_count(); ++i) {
        PalPalette* p = f->entry(i)->palette();
        if (p != nullptr && p->name() == name) return true;
    }
    return false;
}

// Only appends the entry. Watchers are not told and the folder is not marked dirty; new_palette
// does both after this call, and palette_added does both for a palette added by other means.
void KaldraPaletteRepo::add_palette(const QORString& key, PalPalette* palette) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    if (auto* e = new (std::nothrow) KaldraPalette(palette)) f->palettes().append(e);
}

QORString KaldraPaletteRepo::new_palette_name(const QORString& key) const {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) {
        program_error_stream("kaldra/xsheet/doping_col/lib/src/KaldraPaletteRepo", __LINE__)
            << "Internal error: Model name '" << (key.c_str() != nullptr ? key.c_str() : "") << "' not found.\n";
        return QORString("Error");
    }
    QORFileReference model(f->model_reference() != nullptr ? *f->model_reference() : QORFileReference(key));
    std::unique_ptr<QORFileReferenceList> primary(model.referrers("Palettes"));
    std::unique_ptr<QORFileReferenceList> secondary(model.referrers("SecondaryPalettes"));
    // Both lists share one number series: with New-3 in Palettes and New-7 in SecondaryPalettes
    // the result is New-8. Gaps are not filled, and with no such file the first name is New-1.
    const int n = highest_new_palette(secondary.get(), highest_new_palette(primary.get(), 0));
    return QORString(("New-" + std::to_string(n + 1)).c_str());
}

int KaldraPaletteRepo::new_palette(const QORString& key, const PalPalette& source) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return 0;
    if (f->model_reference() == nullptr) return -1;
    PalPalette* p = create_palette(*f->model_reference(), new_palette_name(key), source, false);
    if (p == nullptr) return -1;
    add_palette(key, p);
    // The entry is already in the folder when the watchers hear of it. All of them are told before
    // the first one refreshes, hence two passes.
    f->each_watcher([&](KaldraPaletteFolderWatcher& w) { w.palette_added(p); });
    f->each_watcher([](KaldraPaletteFolderWatcher& w) { w.refresh_after_addition(); });
    f->set_dirty(true);
    return f->palette_count() - 1;
}

void KaldraPaletteRepo::remove_palette(const QORString& key, const QORString& name) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    // The count serves as the mark for not found: with three palettes and no match, position stays
    // 3 and the removal below is skipped.
    int position = f->palette_count();
    // Starts at 1, so the palette at index 0 is never removed by name.
    for (int i = 1; i < f->palette_count(); ++i) {
        PalPalette* p = f->entry(i)->palette();
        if (p != nullptr && p->name() == name) {
            position = i;
            break;
        }
    }
    if (position < f->palette_count()) {
        KaldraPalette* e = f->entry(position);
        PalPalette* p = e->palette();
        // Watchers hear of the palette while its entry is still in the list. Deleting the entry
        // afterwards closes its window; the PalPalette itself is not deleted here.
        f->each_watcher([&](KaldraPaletteFolderWatcher& w) { w.palette_removed(p); });
        f->palettes().remove(e);
        delete e;
    }
    // Runs whether or not a palette was found. After a removal, position is the index the palette
    // had: removing B from A, B, C passes 1.
    f->each_watcher([&](KaldraPaletteFolderWatcher& w) {
        w.palette_deleted(key, position);
        w.refresh();
    });
    f->set_dirty(true);
}

void KaldraPaletteRepo::retain(const QORString& key, int index) {
    KaldraPaletteFolder* f = folder(key);
    if (KaldraPalette* e = f != nullptr ? f->entry(index) : nullptr) e->set_use_count(e->use_count() + 1);
}

void KaldraPaletteRepo::release(const QORString& key, int index) {
    KaldraPaletteFolder* f = folder(key);
    KaldraPalette* e = f != nullptr ? f->entry(index) : nullptr;
    if (e == nullptr) return;
    if (e->use_count() <= 0) {
        // A release without its retain: some holder let go twice. The count
        // stays at 0, so that the next retain counts again from there.
        program_error_stream("kaldra/xsheet/doping_col/lib/src/KaldraPaletteRepo", __LINE__)
            << "Program error: palette " << index << " of model '" << (key.c_str() != nullptr ? key.c_str() : "")
            << "' released more often than retained.\n";
        return;
    }
    e->set_use_count(e->use_count() - 1);
    // Counting from 0, after two retains the first release leaves 1 and the window open, and the
    // second leaves 0 and closes it.
    if (e->use_count() == 0) e->close_window();
}

void KaldraPaletteRepo::palette_added(const QORString& key, PalPalette* palette) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    if (palette != nullptr) f->each_watcher([&](KaldraPaletteFolderWatcher& w) { w.palette_added(palette); });
    f->each_watcher([](KaldraPaletteFolderWatcher& w) { w.refresh(); });
    f->set_dirty(true);
}

void KaldraPaletteRepo::palette_edited(const QORString& key, int index) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    f->each_watcher([&](KaldraPaletteFolderWatcher& w) { w.palette_edited(key, index); });
    f->set_dirty(true);
}

void KaldraPaletteRepo::models_changed(const QORString& key) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    f->each_watcher([](KaldraPaletteFolderWatcher& w) { w.models_changed(); });
    f->set_dirty(true);
}

void KaldraPaletteRepo::open_window(const QORString& key, int index, KeyCell* context) {
    KaldraPaletteFolder* f = folder(key);
    KaldraPalette* e = f != nullptr ? f->entry(index) : nullptr;
    ColumnUIServices* s = ColumnUIServices::installed();
    if (e == nullptr || s == nullptr) return;
    PalPalette* p = e->palette();
    if (p != nullptr && e->window() == nullptr) {
        // The files are marked only when a window is about to be opened; raising one that is
        // already there leaves their kinds alone.
        mark_edited(p->file());
        if (p->inq_template() != nullptr) mark_edited(p->inq_template()->file());
        if (p->inq_arrange_map() != nullptr) mark_edited(p->inq_arrange_map()->file());
        s->open_palette_window(*e, p, f->model_reference(), context, index);
    }
    s->raise_palette_window(*e);
}

void KaldraPaletteRepo::close_windows(const QORString& key) {
    KaldraPaletteFolder* f = folder(key);
    if (f == nullptr) return;
    for (int i = 0; i < f->palette_count(); ++i) f->entry(i)->close_window();
}

void KaldraPaletteRepo::promote(const QORString& key, PalPalette* palette) {
    KaldraPaletteFolder* f = folder(key);
    // A palette that is already primary stops here, so its file is not entered in Palettes a
    // second time.
    if (f == nullptr || palette == nullptr || palette->kind() == PalPalette::kPrimary) return;
    QORFileReference* model = f->model_reference();
    const QORFileReference* file = palette->file();
    if (model != nullptr && file != nullptr) {
        const QORFileReference ref(*file);
        model->remove_referrer("SecondaryPalettes", ref);
        model->add_referrer("Palettes", ref);
    }
    palette->set_kind(PalPalette::kPrimary);
    f->set_dirty(true);
}

// The folder keeps the pointer and calls through it on changes, so a watcher must be removed under
// the same key before it is destroyed.
void KaldraPaletteRepo::add_watcher(const QORString& key, KaldraPaletteFolderWatcher* watcher) {
    if (KaldraPaletteFolder* f = folder(key); f != nullptr && watcher != nullptr) f->watchers().append(watcher);
}

void KaldraPaletteRepo::remove_watcher(const QORString& key, KaldraPaletteFolderWatcher* watcher) {
    if (KaldraPaletteFolder* f = folder(key)) f->watchers().remove(watcher);
}

bool KaldraPaletteRepo::is_dirty() const {
    ListWalker w(folders_);
    while (w.next() != nullptr)
        if (static_cast<KaldraPaletteFolder*>(w.current())->dirty()) return true;
    return false;
}

int KaldraPaletteRepo::store_records() {
    int first_error = 0;
    ListWalker w(folders_);
    while (w.next() != nullptr) {
        auto* f = static_cast<KaldraPaletteFolder*>(w.current());
        // A dirty folder without a model reference is passed over without an error and stays
        // dirty, so is_dirty can still be true after a result of 0.
        if (f->model_reference() == nullptr || !f->dirty()) continue;
        const int e = f->store();
        if (e != 0 && first_error == 0) first_error = e;
    }
    return first_error;
}
