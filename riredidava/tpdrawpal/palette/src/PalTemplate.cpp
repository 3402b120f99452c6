/*
 * Maps slot numbers 0 to 255 to a name and an ability, and makes edits to that map undoable. A
 * request_ method other than the rename asks the delegate first, then calls the matching setter,
 * which builds a Change and passes it to record(); the Change works through the put_ and drop_
 * methods, which touch the dictionary directly. The free functions share loaded templates through
 * a registry keyed by template path, so one path gives one object until it is released. Registry
 * access and the set of damaged paths are guarded by one lock.
 */
#include "PalTemplate.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ElementTraits.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "NamedObjectRegistry.h"
#include "PalTemplateTable.h"
#include "QORMessage.h"

QOR_DEFINE_CLASS(PalTemplate, "DirtyableOb", 88)
QOR_DEFINE_CLASS(intPalLColInfoAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(intPalLColInfoDict, "QORObject", 75)

template class AssocESList<int, PalLColInfo, 51>;
template class Dict<int, PalLColInfo, intPalLColInfoAssocESList, 256>;

namespace {

// Undo records of template edits; each names its slot with the value 0.
class TemplateSlotChange : public Change {
public:
    // added: undo drops the slot and redo puts it; otherwise the reverse.
    TemplateSlotChange(PalTemplate* t, int number, const PalLColInfo& info, bool added)
        : template_(t), number_(number), info_(info), added_(added) {
        set_union(new ColourIndexUnion(number, 0.0));
    }
    void apply() override {
        if (added_)
            template_->put_info(number_, info_);
        else
            template_->drop_info(number_);
    }
    void revert() override {
        if (added_)
            template_->drop_info(number_);
        else
            template_->put_info(number_, info_);
    }

private:
    PalTemplate* template_;
    int number_;
    // Held by value: remove_info passes a reference into the very slot that apply() then drops,
    // and undo needs the contents back.
    PalLColInfo info_;
    bool added_;
};

class TemplateNameChange : public Change {
public:
    // Both names are kept, so apply and revert are plain assignments and can be repeated in turn
    // without reading the template again.
    TemplateNameChange(PalTemplate* t, int number, const QORString& old_name, const QORString& new_name)
        : template_(t), number_(number), old_(old_name), new_(new_name) {
        set_union(new ColourIndexUnion(number, 0.0));
    }
    void apply() override { template_->put_name(number_, new_); }
    void revert() override { template_->put_name(number_, old_); }

private:
    PalTemplate* template_;
    int number_;
    QORString old_;
    QORString new_;
};

class TemplateAbilityChange : public Change {
public:
    TemplateAbilityChange(PalTemplate* t, int number, const VisAttAbility& old_a, const VisAttAbility& new_a)
        : template_(t), number_(number), old_(old_a), new_(new_a) {
        set_union(new ColourIndexUnion(number, 0.0));
    }
    void apply() override { template_->put_ability(number_, new_); }
    void revert() override { template_->put_ability(number_, old_); }

private:
    PalTemplate* template_;
    int number_;
    VisAttAbility old_;
    VisAttAbility new_;
};

// Answers no to every question, so a template that uses it refuses deletions and ability changes
// made through the request_ methods. The put_ methods do not ask a delegate, which is how locked
// templates are filled in.
class LockedDelegate : public PalTemplateDelegate {
public:
    bool may_edit(PalTemplate*) override { return false; }
    bool may_delete(PalTemplate*, int) override { return false; }
    bool may_rename(PalTemplate*, int) override { return false; }
    bool may_set_ability(PalTemplate*, int) override { return false; }
    bool confirm_delete(PalTemplate*, int) override { return false; }
    bool reserved_query(PalTemplate*, int, int) override { return false; }
    bool confirm_set_ability(PalTemplate*, int, const VisAttAbility&) override { return false; }
    bool confirm_set_ability_erase(PalTemplate*, int, VisAttAbility&) override { return false; }
};

// Every slot key of a template is a slot number, and a template has at most 256.
bool valid_slot_dictionary(const intPalLColInfoDict& d) {
    int n = 0;
    for (intPalLColInfoDict::Iterator it(d); it.more(); it.next()) {
        const int key = it.current()->key;
        // Keys outside the byte range would be unreachable, because lookups mask the number with
        // 0xff. The running count also ends the walk at the 257th entry.
        if (key < 0 || key > 255 || ++n > 256) return false;
    }
    return true;
}

// Writes the template's slot dictionary under the template's class name.
class TemplateFileImage : public QORObject {
public:
    // Reports PalTemplate's name and descriptor, so what it writes is read back as a PalTemplate
    // by acquire_template. Holds a reference, so the template must outlive the image.
    explicit TemplateFileImage(const PalTemplate& t) : template_(t) {}
    const char* class_name() const override { return "PalTemplate"; }
    ClassDescriptor* class_descriptor() const override { return PalTemplate::descriptor(); }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        intPalLColInfoDict copy(template_.slots());
        out << static_cast<const QORObject*>(&copy);
    }

private:
    const PalTemplate& template_;
};

// Recursive, so a thread that already holds it, for instance while acquire_template is reading a
// file, can enter the registry functions again without deadlock.
std::recursive_mutex& registry_lock() {
    static std::recursive_mutex m;
    return m;
}

NamedObjectRegistry& template_registry() {
    // Allocated once and not destroyed at exit, so releases made by destructors of other static
    // objects still find a live registry.
    static NamedObjectRegistry* r = new NamedObjectRegistry();
    return *r;
}

// Template files that are there but could not be read, already reported.
std::set<std::string>& damaged_templates() {
    static std::set<std::string>* d = new std::set<std::string>;
    return *d;
}

// Turns a model reference into the path of its template, so a .crm directory and the template file
// inside it lead to the same registry entry. An empty key means there is no template, and callers
// return early on it.
QORString registry_key(const QORFileReference& model) {
    const QORString& p = model.universal_path();
    if (p.is_empty()) return QORString();
    QORFileReference t(template_path_of_model(p), 0, true);
    return t.local_path();
}

}  // namespace

// One static object serves all callers; it must not be deleted.
PalTemplateDelegate* locked_template_delegate() {
    static LockedDelegate d;
    return &d;
}

// Stands in for an empty slot, so that inq_info can return a reference in either case. It lives
// until the program ends, and its ability has both flags off.
const PalLColInfo& error_slot_info() {
    static const PalLColInfo* info = new PalLColInfo("***ERROR***", VisAttAbility(false, false));
    return *info;
}

PalTemplate::PalTemplate(ChangeManager* cm, PalTemplateDelegate* delegate)
    : delegate_(delegate), slots_(std::make_unique<intPalLColInfoDict>()) {
    // Without a manager there is no recorder, and add_info, remove_info, set_name and set_ability
    // then do nothing until bind_change_manager supplies one.
    if (cm) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

// Accepts two layouts: from version 88 a single dictionary object, before that a count followed by
// a slot byte, a name and, after version 73, an ability per record. On bad input the error is set
// on the stream and slots_ is still a usable dictionary, so callers must look at the stream's
// error.
PalTemplate::PalTemplate(QORIStream& in) : DirtyableOb(in) {
    if (in.version() >= 88) {
        QORObject* ob = in.read_object(intPalLColInfoDict::descriptor());
        const bool shared = in.last_read_was_back_reference();
        auto* d = dynamic_cast<intPalLColInfoDict*>(ob);
        // A back reference names an object that was read earlier and has another holder, so slots_
        // takes a copy instead of owning it twice.
        if (d && shared) {
            d = new (std::nothrow) intPalLColInfoDict(*d);
        } else if (ob && !d) {
            collection_read_error(in);
            // An object of the wrong class is deleted here unless it was a back reference, since
            // that one is still held elsewhere.
            if (!shared) delete ob;
        }
        slots_.reset(d);
        // Covers a null object, a wrong class and a failed copy alike: the other methods
        // dereference slots_ without a check.
        if (!slots_) slots_ = std::make_unique<intPalLColInfoDict>();
        if (!valid_slot_dictionary(*slots_)) {
            collection_read_error(in);
            slots_ = std::make_unique<intPalLColInfoDict>();
        }
        return;
    }
    slots_ = std::make_unique<intPalLColInfoDict>();
    int count = 0;
    in >> count;
    if (in.error() != 0) return;
    // Zero is a valid count and leaves the template empty; more than 256 records cannot have
    // distinct byte keys.
    if (count < 0 || count > 256) {
        collection_read_error(in);
        return;
    }
    for (int i = 0; i < count; ++i) {
        char c = 0;
        in.get(c);
        // Kept with the template: later records may refer back to them.
        auto name = std::make_unique<QORString>(in);
        const QORString text = *name;
        stream_objects_.push_back(std::move(name));
        // Records of version 73 or older carry no ability and get both flags on.
        VisAttAbility ability(true, true);
        if (in.version() > 73) {
            auto read = std::make_unique<VisAttAbility>(in);
            ability = *read;
            stream_objects_.push_back(std::move(read));
        }
        // Leaves before storing, so a half-read record is dropped while the slots read before it
        // stay.
        if (in.error() != 0) return;
        // char may be signed: without the cast, byte 0xFF would become key -1 instead of slot 255.
        slots_->set(static_cast<unsigned char>(c), PalLColInfo(text, ability));
    }
}

PalTemplate::~PalTemplate() = default;

void PalTemplate::storer(QOROStream& out) const { DirtyableOb::storer(out); }

// Puts the change of the flag into the same recorder as the slot edits; without a recorder nothing
// is kept.
void PalTemplate::dirty_changed(bool dirty) {
    if (recorder_) recorder_->add_change(new DirtyFlagChange(this, dirty));
}

// The number is masked to a byte, so 256 means slot 0 and -1 means slot 255. The reference points
// into the dictionary entry; copy it before changing or dropping the slot.
const PalLColInfo& PalTemplate::inq_info(int number) const {
    if (const auto* e = slots_->find(number & 0xff)) return e->value;
    return error_slot_info();
}

bool PalTemplate::has_slot(int number) const { return slots_->find(number & 0xff) != nullptr; }

// Gives the lowest unused number, or -1 when all 256 are taken.
int PalTemplate::inq_free_slot() const {
    for (int i = 0; i < 256; ++i)
        if (!has_slot(i)) return i;
    return -1;
}

// Overwrites an existing slot and neither records the change nor sets the dirty flag. It serves
// the Change classes and code that builds a template; user edits go through add_info.
void PalTemplate::put_info(int number, const PalLColInfo& info) { slots_->set(number & 0xff, info); }

void PalTemplate::drop_info(int number) { slots_->remove(number & 0xff); }

// A missing slot is left missing instead of being created, so a name cannot appear without its
// ability.
void PalTemplate::put_name(int number, const QORString& name) {
    if (auto* e = slots_->find(number & 0xff)) e->value.set_name(name);
}

void PalTemplate::put_ability(int number, const VisAttAbility& ability) {
    if (auto* e = slots_->find(number & 0xff)) e->value.set_ability(ability);
}

void PalTemplate::bind_change_manager(ChangeManager* cm) {
    // The first manager stays: replacing the recorder would lose the link to changes already made.
    if (cm && !recorder_) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

ChangeManager* PalTemplate::inq_change_manager() const { return recorder_ ? recorder_->manager() : nullptr; }

void PalTemplate::set_file(const QORFileReference& ref) { file_ = std::make_unique<QORFileReference>(ref); }

QORString PalTemplate::model_name() const {
    // A built-in name wins over the file's "Name" attribute; with neither, the result is empty.
    if (!builtin_name_.is_empty()) return builtin_name_;
    return file_ ? file_->lookup_attribute("Name") : QORString();
}

// Needs a recorder, which the callers check. The old value must already be inside the change,
// because apply() overwrites it. The change is still used after being handed to the recorder, and
// the dirty flag is set last.
void PalTemplate::record(Change* change) {
    recorder_->add_change(change);
    change->apply();
    set_dirty(true);
}

void PalTemplate::add_info(int number, const PalLColInfo& info) {
    // An occupied slot is left as it is, since undoing an add drops the slot and would lose the
    // earlier contents.
    if (!recorder_ || has_slot(number)) return;
    record(new TemplateSlotChange(this, number & 0xff, info, true));
}

void PalTemplate::remove_info(int number) {
    if (!recorder_ || !has_slot(number)) return;
    record(new TemplateSlotChange(this, number & 0xff, inq_info(number), false));
}

void PalTemplate::set_name(int number, const QORString& name) {
    if (!recorder_ || !has_slot(number)) return;
    const QORString old = inq_info(number).name();
    // An equal name makes no undo step and does not mark the template dirty.
    if (old == name) return;
    record(new TemplateNameChange(this, number & 0xff, old, name));
}

void PalTemplate::set_ability(int number, const VisAttAbility& ability) {
    if (!recorder_ || !has_slot(number)) return;
    record(new TemplateAbilityChange(this, number & 0xff, inq_info(number).ability(), ability));
}

bool PalTemplate::may_edit() { return delegate_ && delegate_->may_edit(this); }
bool PalTemplate::may_delete(int n) { return delegate_ && delegate_->may_delete(this, n & 0xff); }
bool PalTemplate::may_rename(int n) { return delegate_ && delegate_->may_rename(this, n & 0xff); }
bool PalTemplate::may_set_ability(int n) { return delegate_ && delegate_->may_set_ability(this, n & 0xff); }

// Returns the delegate's answer, not whether a slot went away: remove_info does nothing for an
// empty slot or without a recorder.
bool PalTemplate::request_delete(int number) {
    if (!delegate_) return false;
    const bool ok = delegate_->confirm_delete(this, number & 0xff);
    if (ok) remove_info(number);
    return ok;
}

bool PalTemplate::request_rename(int number, const QORString& name) {
    set_name(number, name);
    return true;
}

bool PalTemplate::request_set_ability(int number, const VisAttAbility& ability) {
    if (!delegate_) return false;
    const bool ok = delegate_->confirm_set_ability(this, number & 0xff, ability);
    if (ok) set_ability(number, ability);
    return ok;
}

bool PalTemplate::request_set_ability_erase(int number, const VisAttAbility& ability) {
    if (!delegate_) return false;
    VisAttAbility granted(ability);
    // The delegate receives a copy it may alter, and the altered value is what gets set. The
    // caller's ability stays as passed.
    const bool ok = delegate_->confirm_set_ability_erase(this, number & 0xff, granted);
    if (ok) set_ability(number, granted);
    return ok;
}

bool PalTemplate::changed_since(unsigned position, unsigned* now) const {
    if (!recorder_) return false;
    return recorder_->changed_since(position, now);
}

// Adds the slots changed since position to set, and remembers the last answer. It is reused while
// the same start is asked for and the manager has not moved: after an answer for 10 to 14, asking
// from 10 again is served from the cache as long as the manager stands at 14.
void PalTemplate::colours_changed_since(unsigned position, unsigned* now, PalLColSet& set, bool* all_changed) {
    if (cached_position_ && *cached_position_ == position && recorder_ && recorder_->manager() &&
        cached_now_ && recorder_->manager()->position() == *cached_now_) {
        set.add_all(cached_set_);
        if (all_changed) *all_changed = cached_all_;
        if (now) *now = *cached_now_;
        return;
    }
    // A set that already has entries must not leak into the cache. If it holds 3 and the changes
    // touch 5, the cache gets 5 alone and the caller ends up with 3 and 5.
    PalLColSet* collecting = set.is_empty() ? &set : new PalLColSet();
    ColourIndexCollector collector(collecting, false);
    unsigned current = now ? *now : 0;
    if (recorder_) recorder_->changes_since(position, collector, &current);
    if (now) *now = current;
    if (all_changed) *all_changed = collector.all();
    cached_position_ = position;
    cached_now_ = current;
    cached_set_.assign(*collecting);
    cached_all_ = collector.all();
    if (collecting != &set) {
        set.add_all(*collecting);
        delete collecting;
    }
}

// A path ending in .crm is a directory, so "x.crm" becomes "x.crm/ref_mod.nam"; other paths come
// back unchanged. The result is returned by value because the cache may be read only under the
// lock.
QORString template_path_of_model(const QORString& model_path) {
    static std::mutex lock;
    static QORStringQORStringDict* cache = new QORStringQORStringDict();
    std::lock_guard<std::mutex> hold(lock);
    if (const auto* e = cache->find(model_path)) return e->value;
    QORString t(model_path);
    if (model_path.extension() == ".crm") t.add_path_component("ref_mod.nam");
    cache->set(model_path, t);
    cache->set(t, t);
    return t;
}

// Returns null for an empty path, a missing file or one that cannot be read. When the template is
// already registered it is returned as it stands: cm, dependant and delegate take effect only on
// the call that loads it. Pair a successful call with release_template.
PalTemplate* acquire_template(const QORFileReference& model, ChangeManager* cm, DirtyableOb* dependant,
                              PalTemplateDelegate* delegate) {
    const QORString key = registry_key(model);
    if (key.is_empty()) return nullptr;
    std::unique_ptr<HeaderIStream> damaged;
    {
        std::lock_guard<std::recursive_mutex> hold(registry_lock());
        if (QORObject* ob = template_registry().acquire(key)) return static_cast<PalTemplate*>(ob);
        // A missing template file is the caller's to handle.
        if (!file_exists(key) || is_directory(key)) return nullptr;
        auto in = std::make_unique<HeaderIStream>(key.c_str());
        QORObject* ob = in->error() == 0 ? in->read_object(PalTemplate::descriptor()) : nullptr;
        auto* t = dynamic_cast<PalTemplate*>(ob);
        if (t && in->error() == 0 && !in->last_read_was_back_reference()) {
            // A good read forgets the earlier damage, so the path is reported again if it breaks
            // later.
            damaged_templates().erase(key.c_str());
            t->set_file(model);
            if (cm) t->bind_change_manager(cm);
            if (dependant) t->add_dependant(dependant);
            if (delegate) t->set_delegate(delegate);
            // Registered last, once file, manager, dependant and delegate are in place.
            template_registry().add(key, t);
            return t;
        }
        // A back reference does not give this code an object of its own, so it is not deleted.
        if (!in->last_read_was_back_reference()) delete ob;
        // Reported once: every drawing of a level may ask for the same model.
        if (!damaged_templates().insert(key.c_str()).second) return nullptr;
        // The stream can be error free and still hold the wrong kind of object; the error is set
        // so that check_error has something to report.
        if (in->error() == 0) in->set_error(STREAM_BAD_READ_QOROBJECT_ERROR);
        damaged = std::move(in);
    }
    // Runs after the lock is released, so reporting does not hold up other threads that want a
    // template.
    damaged->check_error();
    return nullptr;
}

void release_template(const QORFileReference& model) {
    const QORString key = registry_key(model);
    if (key.is_empty()) return;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    template_registry().release(key);
}

int template_use_count(const QORFileReference& model) {
    const QORString key = registry_key(model);
    if (key.is_empty()) return 0;
    std::lock_guard<std::recursive_mutex> hold(registry_lock());
    return template_registry().count_of(key);
}

// Does not clear the template's dirty flag; that is left to the caller. The error is read after
// close() so that a failure while closing is returned too.
int save_template(const PalTemplate& t, const QORString& path) {
    QOROFileStream out(path.c_str());
    TemplateFileImage image(t);
    out << static_cast<const QORObject*>(&image);
    out.close();
    return out.error();
}

// Joins the names as in "'A', 'B' and 'C'": with three entries, index 0 adds a comma, index 1 adds
// "and", index 2 adds nothing. A slot missing from the template shows the error slot's name.
QORString slot_names_text(const PalLColSet& set, const PalTemplate& t) {
    QORString text("");
    const int n = set.count_entries();
    int i = 0;
    for (PalLColSetIterator it(set); it.valid(); it.next(), ++i) {
        const QORString& name = t.inq_info(it.index()).name();
        if (name.is_empty())
            text += "[unnamed]";
        else
            text += QORString("'") + name + "'";
        if (i + 1 < n - 1)
            text += ", ";
        else if (n == i + 2)
            text += " and ";
    }
    return text;
}

// Follows the joining rule of slot_names_text, but takes the words for "unnamed" and "and" from
// message keys instead of fixed English text.
QORMessage slot_names_message(const PalLColSet& set, const PalTemplate& t) {
    QORMessage m(nullptr);
    m.text = "";
    const int n = set.count_entries();
    int i = 0;
    for (PalLColSetIterator it(set); it.valid(); it.next(), ++i) {
        const QORString& name = t.inq_info(it.index()).name();
        if (name.is_empty())
            m += QORMessage("base/Unnamed");
        else
            m += QORString("'") + name + "'";
        if (i + 1 < n - 1) {
            m.append(", ");
        } else if (n == i + 2) {
            m.append(" ");
            m += QORMessage("base/and");
            m.append(" ");
        }
    }
    return m;
}
