/*
 * Holds up to 256 visual attributes by colour index, records edits for undo, and shares loaded
 * palettes through a registry keyed by universal path. Public edits add a Change to the recorder
 * and then work through the raw methods, which undo and redo call directly so that replaying
 * records nothing. Acquiring a palette also takes a use of the template and arrange map beside it,
 * and releasing gives both back. Blended and system palettes are built here too, and saving goes
 * through an image object that mirrors the stream constructor.
 */
#include "PalPalette.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColourCodes.h"
#include "ColourManager.h"
#include "ElementTraits.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"

QOR_DEFINE_CLASS(PalPalette, "DirtyableOb", 108)

namespace {

class SetAttributeChange : public Change {
public:
    SetAttributeChange(PalPalette* p, int index, const VisualAttribute& old_a, const VisualAttribute& new_a)
        : palette_(p), index_(index), old_(old_a), new_(new_a) {
        // Reports the index with the larger of the two values: a change from 0.3 to 0.8, or back
        // again, reports 0.8.
        set_union(new ColourIndexUnion(index, std::max(old_a.inq_value(), new_a.inq_value())));
    }
    void apply() override { palette_->set_attribute_raw(index_, new_); }
    void revert() override { palette_->set_attribute_raw(index_, old_); }

private:
    PalPalette* palette_;
    int index_;
    VisualAttribute old_;
    VisualAttribute new_;
};

// added: undo removes the entry and redo adds it; otherwise the reverse.
class AddRemoveAttributeChange : public Change {
public:
    AddRemoveAttributeChange(PalPalette* p, int index, const VisualAttribute& a, bool added)
        : palette_(p), index_(index), attribute_(a), added_(added) {
        set_union(new ColourIndexUnion(index, a.inq_value()));
    }
    void apply() override {
        if (added_)
            palette_->add_attribute_raw(index_, attribute_);
        else
            palette_->remove_attribute_raw(index_);
    }
    void revert() override {
        if (added_)
            palette_->remove_attribute_raw(index_);
        else
            palette_->add_attribute_raw(index_, attribute_);
    }

private:
    PalPalette* palette_;
    int index_;
    VisualAttribute attribute_;
    bool added_;
};

// Sets no union, as a name belongs to no single colour index.
class RenameChange : public Change {
public:
    RenameChange(PalPalette* p, const QORString& old_name, const QORString& new_name)
        : palette_(p), old_(old_name), new_(new_name) {}
    void apply() override { palette_->set_name(new_); }
    void revert() override { palette_->set_name(old_); }

private:
    PalPalette* palette_;
    QORString old_;
    QORString new_;
};

// Lets every edit through and ignores additions; shared by the system palettes.
class SystemListener : public PaletteListener {
public:
    bool may_edit(PalPalette*, int) override { return true; }
    void attribute_added(PalPalette*, int, const VisualAttribute&) override {}
};

// A palette's file body under the palette's class name, entries by increasing index.
class PaletteFileImage : public QORObject {
public:
    explicit PaletteFileImage(const PalPalette& p) : palette_(p) {}
    const char* class_name() const override { return "PalPalette"; }
    ClassDescriptor* class_descriptor() const override { return PalPalette::descriptor(); }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out.store(palette_.colour_space().is_null() ? QORString("") : palette_.colour_space());
        // Fills the place of the string that the stream constructor reads just before the count.
        out.store(QORString(""));
        // Must equal the number of entries written below, because the reader loops by this count
        // and there is no end mark.
        out << static_cast<long>(palette_.inq_count());
        for (int i = 0; i < 256; ++i) {
            const VisualAttribute* a = palette_.find_attribute(i);
            if (!a) continue;
            // The index takes one byte. Index 200 may be negative as a char, and the reader casts
            // it through unsigned char to get 200 back.
            out.put(static_cast<char>(i));
            out.store(*a);
        }
    }

private:
    const PalPalette& palette_;
};

// acquire_palette and release_palette hold this lock while the arrange map's registry takes its
// own. Keep that order: taking them the other way round could deadlock.
std::recursive_mutex& registry_lock() {
    static std::recursive_mutex m;
    return m;
}

NamedObjectRegistry& palette_registry() {
    // Not deleted, so palettes can still be looked up while static objects are destroyed at exit.
    static NamedObjectRegistry* r = new NamedObjectRegistry();
    return *r;
}

std::atomic<int>& blend_serial() {
    static std::atomic<int> n{0};
    return n;
}

// Model files sit beside the palette, except for the system palette.
bool has_model_files(const QORFileReference& file) {
    const QORString leaf = file.local_path().leaf_name();
    return !leaf.is_empty() && leaf != "syspal.pal";
}

QORFileReference beside(const QORFileReference& file, const char* name) {
    return QORFileReference(file.local_path().dir_with_separator() + name, 0, true);
}

// Fills in only the entries the file lacks, so stored colours win. The raw calls record nothing
// for undo. A listener passed to acquire_palette is replaced by the system one.
void fix_up_system_palette(PalPalette* p, ChangeManager* cm) {
    if (!p->has_attribute(255)) p->add_attribute_raw(255, black_attribute());
    if (!p->has_attribute(4)) p->add_attribute_raw(4, grey_attribute());
    if (!p->has_attribute(5)) p->add_attribute_raw(5, black_attribute());
    if (!p->has_attribute(6)) p->add_attribute_raw(6, black_attribute());
    p->set_listener(system_palette_listener());
    p->set_model(system_pal_template(cm));
    p->set_arrange_map(system_arrange_map());
}

}  // namespace

PalPalette::PalPalette(PalArrangeMap* map, PalTemplate* model, ChangeManager* cm, PaletteListener* listener)
    : map_(map), model_(model), listener_(listener), colour_space_(ColourManager::instance()->current_colour_space()) {
    if (cm) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

PalPalette::PalPalette(const PalPalette& other, bool with_recorder)
    : DirtyableOb(),
      kind_(other.kind_),
      count_(other.count_),
      map_(other.map_),
      model_(other.model_),
      listener_(other.listener_),
      colour_space_(other.colour_space_),
      serial_(other.serial_) {
    if (other.file_) file_ = std::make_unique<QORFileReference>(*other.file_);
    for (int i = 0; i < 256; ++i)
        if (other.attributes_[i]) attributes_[i] = std::make_unique<VisualAttribute>(*other.attributes_[i]);
    // The copy gets its own recorder on the same manager, so both palettes record into one
    // history.
    if (with_recorder && other.recorder_ && other.recorder_->manager())
        recorder_ = std::make_unique<ChangeRecorder>(*other.recorder_->manager());
}

PalPalette::PalPalette(QORIStream& in) : DirtyableOb(in) {
    // Every object read here stays alive with the palette: later records of the
    // stream may refer back to any of them.
    std::shared_ptr<const ColourConverter> converter;
    // Older streams carry no colour space, so the converter stays null for them, as it does for an
    // empty name.
    if (in.version() >= 108) {
        // The member is destroyed and rebuilt in place so that the string the stream has read sits
        // at its final address.
        colour_space_.~QORString();
        ::new (static_cast<void*>(&colour_space_)) QORString(in);
        if (!colour_space_.is_empty()) converter = ColourManager::instance()->lock_converter(colour_space_);
    }
    // Its text is not used, but it must be read to reach the count.
    stream_objects_.push_back(std::make_unique<QORString>(in));
    long count = 0;
    in >> count;
    if (in.error() != 0) return;
    // Each entry is a distinct index: more than 256 cannot be right.
    if (count < 0 || count > 256) {
        collection_read_error(in);
        return;
    }
    for (long n = 0; n < count; ++n) {
        char c = 0;
        in.get(c);
        if (in.error() != 0) return;
        const int index = static_cast<unsigned char>(c);
        std::unique_ptr<VisualAttribute> a;
        // From version 71 an entry is a whole attribute; before that it is a colour followed by an
        // integer, which is read and dropped.
        if (in.version() >= 71) {
            a = std::make_unique<VisualAttribute>(in);
            if (in.error() != 0) {
                // Kept even after a failed read, since the stream may already know its address.
                stream_objects_.push_back(std::move(a));
                return;
            }
        } else {
            auto colour = std::make_unique<QORColour>(in);
            int ignored = 0;
            in >> ignored;
            // Copied first, because the pointer is null after the move on the next line.
            const QORColour value = *colour;
            stream_objects_.push_back(std::move(colour));
            if (in.error() != 0) return;
            if (!std::isfinite(value.red()) || !std::isfinite(value.green()) || !std::isfinite(value.blue())) {
                in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
                return;
            }
            a = std::make_unique<VisualAttribute>(value);
        }
        // Turns the colour from the file's space into the current one, which is why colour_space_
        // is renamed after the loop.
        a->convert_colour(converter.get());
        // A repeated index replaces the entry; the one replaced is kept for back references.
        auto& slot = attributes_[index];
        if (slot)
            stream_objects_.push_back(std::move(slot));
        else
            ++count_;
        slot = std::move(a);
    }
    const QORString current = ColourManager::instance()->current_colour_space();
    // With no current space, the name read from the file stays.
    if (!current.is_empty()) colour_space_ = current;
}

PalPalette::~PalPalette() = default;

// Writes the base part only; the entries go out through PaletteFileImage in save_palette.
void PalPalette::storer(QOROStream& out) const { DirtyableOb::storer(out); }

void PalPalette::dirty_changed(bool dirty) {
    if (recorder_) recorder_->add_change(new DirtyFlagChange(this, dirty));
}

// Returns a copy, and a default attribute for an unused index, so callers who must tell the two
// apart need has_attribute or find_attribute.
VisualAttribute PalPalette::inq_attribute(int index) const {
    if (const VisualAttribute* a = attributes_[index & 0xff].get()) return *a;
    return VisualAttribute();
}

// Once a file is set its "Name" attribute is the name and name_ is no longer consulted.
QORString PalPalette::inq_name() const {
    QORString n = file_ ? file_->lookup_attribute("Name") : name_;
    if (n.is_empty()) return QORString("[unknown]");
    return n;
}

ChangeManager* PalPalette::inq_change_manager() const { return recorder_ ? recorder_->manager() : nullptr; }

bool PalPalette::is_editable() const {
    if (file_) return file_->kind() != 0 || editable_;
    return editable_;
}

// A listener has the final word; without one the file's kind decides, and a palette with no file
// is open to edits. Unlike is_editable, this does not look at editable_.
bool PalPalette::may_edit(int index) {
    if (listener_) return listener_->may_edit(this, index & 0xff);
    if (file_) return file_->kind() != 0;
    return true;
}

PalLColSet PalPalette::inq_used_indices() const {
    PalLColSet s;
    // Counts down because add puts each index at the head, so the list runs upwards.
    for (int i = 255; i >= 0; --i)
        if (attributes_[i]) s.add(i, 0.0);
    return s;
}

// Adds to the caller's set the indices changed since a history position. Both out pointers may be
// null, and without a recorder nothing is written to them.
void PalPalette::changes_since(unsigned from, unsigned* to, PalLColSet& changed, bool* all) {
    if (!recorder_) return;
    ChangeManager* cm = recorder_->manager();
    // The last answer is reused only for the same starting position and while the manager has not
    // moved on since; any new change makes it stale.
    if (cached_from_ && *cached_from_ == from && cm && cached_to_ && cm->position() == *cached_to_) {
        changed.add_all(cached_changed_);
        if (all) *all = cached_all_;
        if (to) *to = *cached_to_;
        return;
    }
    // The cache must hold the changes alone, so a set that already has members is not collected
    // into. If the caller passes {3} and 7 has changed, the cache gets {7} and the caller ends
    // with {3, 7}.
    PalLColSet* collecting = changed.is_empty() ? &changed : new PalLColSet();
    // The false leaves ownership here: the set is either the caller's or the temporary deleted
    // below.
    ColourIndexCollector collector(collecting, false);
    unsigned now = 0;
    recorder_->changes_since(from, collector, &now);
    cached_from_ = from;
    cached_to_ = now;
    cached_changed_.assign(*collecting);
    cached_all_ = collector.all();
    if (to) *to = now;
    if (all) *all = collector.all();
    if (collecting != &changed) {
        changed.add_all(*collecting);
        delete collecting;
    }
}

bool PalPalette::add_attribute_raw(int index, const VisualAttribute& a) {
    auto& slot = attributes_[index & 0xff];
    // A repeated index replaces its entry, so the count stays the number of indices.
    if (slot) {
        *slot = a;
        return true;
    }
    if (count_ >= 256) return false;
    slot = std::make_unique<VisualAttribute>(a);
    ++count_;
    return true;
}

// Does nothing for an unused index, so it cannot create an entry or upset the count.
void PalPalette::set_attribute_raw(int index, const VisualAttribute& a) {
    if (auto& slot = attributes_[index & 0xff]) *slot = a;
}

void PalPalette::remove_attribute_raw(int index) {
    auto& slot = attributes_[index & 0xff];
    // An empty slot must not lower the count.
    if (!slot) return;
    slot.reset();
    --count_;
}

void PalPalette::set_name(const QORString& n) {
    if (file_)
        file_->set_attribute("Name", n);
    else
        name_ = n;
}

void PalPalette::set_editable(bool v) {
    if (file_)
        file_->set_kind(file_->kind() | (v ? 1 : 0));
    else
        editable_ = v;
}

void PalPalette::set_file(const QORFileReference& ref) {
    file_ = std::make_unique<QORFileReference>(ref);
    // A name given before the file was set moves into the reference; an empty one leaves the
    // reference's own "Name" standing.
    if (!name_.is_empty()) file_->set_attribute("Name", name_);
}

void PalPalette::add_attribute(int index, const VisualAttribute& a) {
    const int i = index & 0xff;
    if (has_attribute(i)) {
        // Replacing in place must stay undoable.
        set_attribute(i, a);
        return;
    }
    const bool added = add_attribute_raw(i, a);
    // Without a recorder the entry is still added, but the listener is not told and the dirty flag
    // is not set.
    if (!recorder_ || !added) return;
    if (listener_) listener_->attribute_added(this, i, a);
    recorder_->add_change(new AddRemoveAttributeChange(this, i, a, true));
    set_dirty(true);
}

void PalPalette::set_attribute(int index, const VisualAttribute& a) {
    const int i = index & 0xff;
    if (recorder_) {
        // Recorded before the raw call, while inq_attribute still returns the old value.
        recorder_->add_change(new SetAttributeChange(this, i, inq_attribute(i), a));
        set_dirty(true);
    }
    set_attribute_raw(i, a);
}

void PalPalette::remove_attribute(int index) {
    const int i = index & 0xff;
    if (!recorder_ || !has_attribute(i)) return;
    // The change copies the attribute, so it must be made before the slot is emptied; afterwards
    // the pointer dereferenced here would be null.
    recorder_->add_change(new AddRemoveAttributeChange(this, i, *attributes_[i], false));
    set_dirty(true);
    remove_attribute_raw(i);
}

void PalPalette::rename(const QORString& n) {
    // Read from the place set_name will write to, and before it does, so undo restores the right
    // name.
    const QORString old = file_ ? file_->lookup_attribute("Name") : name_;
    set_name(n);
    if (recorder_) recorder_->add_change(new RenameChange(this, old, n));
}

// Binds once, then passes the manager on to a model and map that have none. The two must be set
// before this call to be reached.
void PalPalette::bind_change_manager(ChangeManager* cm) {
    if (!cm || recorder_) return;
    recorder_ = std::make_unique<ChangeRecorder>(*cm);
    if (model_ && !model_->inq_change_manager()) model_->bind_change_manager(cm);
    if (map_ && !map_->inq_change_manager()) map_->bind_change_manager(cm);
}

void PalPalette::set_recorder_client(ChangeListener* client) {
    if (recorder_)
        recorder_->set_listener(client);
    else
        delete client;
}

ChangeListener* PalPalette::inq_recorder_client() const { return recorder_ ? recorder_->listener() : nullptr; }

// ---- registry

PaletteRegistryIter::PaletteRegistryIter() : iter_(palette_registry()) {}

std::unique_ptr<PaletteRegistryIter> palette_registry_iterator() { return std::make_unique<PaletteRegistryIter>(); }

// Returns the registered palette or loads it from the file, null on failure. The manager,
// dependant, listener and delegate take effect only when this call does the loading.
PalPalette* acquire_palette(const QORFileReference& file, ChangeManager* cm, DirtyableOb* dependant,
                            PaletteListener* listener, PalTemplateDelegate* delegate) {
    const QORString key = file.universal_path();
    if (key.is_empty()) return nullptr;
    // Held until the palette is complete, so another thread cannot pick up one whose model and map
    // are not yet set.
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    const bool model_files = has_model_files(file);
    if (QORObject* ob = palette_registry().acquire(key)) {
        // Every use of the palette carries one use of each model file, since release_palette gives
        // one back each time.
        if (model_files) {
            acquire_template(beside(file, "ref_mod.nam"));
            acquire_arrange_map(beside(file, "palmap.arr"));
        }
        return static_cast<PalPalette*>(ob);
    }
    HeaderIStream in(file.local_path().c_str());
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(PalPalette::descriptor());
    const bool shared = in.last_read_was_back_reference();
    auto* p = dynamic_cast<PalPalette*>(ob);
    if (!p || shared || in.error() != 0) {
        // A back reference belongs to some other object, so only an unshared result is deleted.
        if (!shared) delete ob;
        return nullptr;
    }
    p->set_file(file);
    if (dependant) p->add_dependant(dependant);
    if (listener) p->set_listener(listener);
    palette_registry().add(key, p);
    if (!model_files) {
        if (file.local_path().leaf_name() == "syspal.pal") fix_up_system_palette(p, cm);
    } else {
        p->set_model(acquire_template(beside(file, "ref_mod.nam"), cm, dependant, delegate));
        p->set_arrange_map(acquire_arrange_map(beside(file, "palmap.arr"), cm, dependant));
    }
    // Comes after the model and map are set, so that binding reaches them as well.
    if (cm) p->bind_change_manager(cm);
    return p;
}

void release_palette(const QORFileReference& file) {
    const QORString key = file.universal_path();
    if (key.is_empty()) return;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    // Uses of the model files are given back only for a use that was taken.
    if (!palette_registry().find(key)) return;
    palette_registry().release(key);
    if (has_model_files(file)) {
        release_template(beside(file, "ref_mod.nam"));
        release_arrange_map(beside(file, "palmap.arr"));
    }
}

// Enters a palette that was not loaded through acquire_palette. It needs a file with a path, and a
// palette already registered under that key stays.
void register_palette(PalPalette* palette) {
    if (!palette || !palette->file()) return;
    const QORString key = palette->file()->universal_path();
    if (key.is_empty()) return;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    if (!palette_registry().find(key)) palette_registry().add(key, palette);
}

int palette_use_count(const QORFileReference& file) {
    const QORString key = file.universal_path();
    if (key.is_empty()) return 0;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    return palette_registry().count_of(key);
}

// ---- blending and system palettes

PalPalette* blend_palettes(const PalPalette& a, const PalPalette& b, float t, bool hsv) {
    // Written as a negated comparison so that a t that is not a number is refused too.
    if (t > 1.0f || !(t >= 0.0f)) return nullptr;
    auto* p = new PalPalette(a, true);
    p->kind_ = PalPalette::kBlended;
    // Replaces the serial copied from a, so each blend gets its own number, starting at 1.
    p->serial_ = ++blend_serial();
    for (int i = 0; i < 256; ++i) {
        if (!p->attributes_[i]) continue;
        const VisualAttribute* other = b.find_attribute(i);
        if (!other) {
            delete p;
            return nullptr;
        }
        *p->attributes_[i] = VisualAttribute(*a.attributes_[i], *other, t, hsv);
    }
    return p;
}

PalArrangeMap* system_arrange_map() {
    // Built on the first call and shared from then on. The three columns hold indices 255, 0 and
    // 1, from left to right in row 0.
    static PalArrangeMap* m = [] {
        auto* map = new PalArrangeMap(3, nullptr);
        map->put_position(255, IntVector2(0, 0));
        map->put_position(0, IntVector2(1, 0));
        map->put_position(1, IntVector2(2, 0));
        return map;
    }();
    return m;
}

PaletteListener* system_palette_listener() {
    static SystemListener l;
    return &l;
}

// Makes a new palette on each call, though the map and listener are shared. The rename goes
// through the recorder when there is a manager, while the entries are added raw and leave no undo
// records.
PalPalette* make_system_palette(ChangeManager* cm, bool render) {
    auto* p = new PalPalette(system_arrange_map(), system_pal_template(cm), cm, system_palette_listener());
    p->rename(render ? "[System Render]" : "[System Edit]");
    p->set_editable(!render);
    const VisualAttribute* edit[] = {&white_attribute(), &grey_attribute(),  &black_attribute(), &black_attribute(),
                                     &grey_attribute(),  &black_attribute(), &black_attribute()};
    const VisualAttribute* rendered[] = {&transparent_attribute(), &transparent_attribute(), &black_attribute(),
                                         &black_attribute(),       &transparent_attribute(), &black_attribute(),
                                         &black_attribute()};
    // Both tables must have exactly the seven entries for indices 0 to 6; index 255 is added
    // separately.
    for (int i = 0; i <= 6; ++i) p->add_attribute_raw(i, render ? *rendered[i] : *edit[i]);
    p->add_attribute_raw(255, black_attribute());
    return p;
}

int save_palette(const PalPalette& palette, const QORString& path) {
    QOROFileStream out(path.c_str());
    PaletteFileImage image(palette);
    out << static_cast<const QORObject*>(&image);
    // Closed first, so that errors raised while closing are in the returned code.
    out.close();
    return out.error();
}
