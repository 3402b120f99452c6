// A colour model's template: the named slots 0 to 255 that the model uses with
// their abilities, read from "ref_mod.nam" in a ".crm" folder and shared
// process-wide by use count. Recorded edits go through the template's change
// recorder and name the slot they touched.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "DirtyableOb.h"
#include "PalLColSet.h"
#include "PalTemplateDelegate.h"
#include "QORFileReference.h"
#include "SlotDictionary.h"

class ChangeManager;
class ChangeRecorder;
class QORMessage;

class PalTemplate : public DirtyableOb {
    QOR_DECLARE_CLASS(PalTemplate)
public:
    explicit PalTemplate(ChangeManager* cm = nullptr, PalTemplateDelegate* delegate = nullptr);
    explicit PalTemplate(QORIStream& in);
    PalTemplate(const PalTemplate&) = delete;
    PalTemplate& operator=(const PalTemplate&) = delete;
    ~PalTemplate() override;
    // Writes nothing: a template file is written by save_template.
    void storer(QOROStream& out) const override;
    void dirty_changed(bool dirty) override;

    // The shared "***ERROR***" info (no abilities) for an absent slot.
    const PalLColInfo& inq_info(int number) const;
    bool has_slot(int number) const;
    // The lowest unused number, or -1 when all 256 are used.
    int inq_free_slot() const;
    const intPalLColInfoDict& slots() const { return *slots_; }

    // Raw edits: no undo record, no dirty mark.
    void put_info(int number, const PalLColInfo& info);
    void drop_info(int number);
    void put_name(int number, const QORString& name);
    void put_ability(int number, const VisAttAbility& ability);

    void bind_change_manager(ChangeManager* cm);
    ChangeManager* inq_change_manager() const;
    ChangeRecorder* recorder() const { return recorder_.get(); }
    void check() const {}

    // Recorded edits; nothing without a recorder.
    void add_info(int number, const PalLColInfo& info);
    void remove_info(int number);
    void set_name(int number, const QORString& name);
    void set_ability(int number, const VisAttAbility& ability);

    // Delegate-gated; false without a delegate.
    bool may_edit();
    bool may_delete(int number);
    bool may_rename(int number);
    bool may_set_ability(int number);
    bool request_delete(int number);
    bool request_rename(int number, const QORString& name);
    bool request_set_ability(int number, const VisAttAbility& ability);
    bool request_set_ability_erase(int number, const VisAttAbility& ability);

    bool changed_since(unsigned position, unsigned* now) const;
    void colours_changed_since(unsigned position, unsigned* now, PalLColSet& set, bool* all_changed);

    QORFileReference* file() const { return file_.get(); }
    void set_file(const QORFileReference& ref);
    // The "Name" attribute of the model's file, or the fixed name of a built-in
    // template (a reference with an empty path keeps no attributes).
    QORString model_name() const;
    void set_builtin_name(const QORString& name) { builtin_name_ = name; }
    PalTemplateDelegate* delegate() const { return delegate_; }
    void set_delegate(PalTemplateDelegate* d) { delegate_ = d; }

private:
    void record(class Change* change);

    std::unique_ptr<QORFileReference> file_;
    std::unique_ptr<ChangeRecorder> recorder_;
    PalTemplateDelegate* delegate_ = nullptr;
    std::unique_ptr<intPalLColInfoDict> slots_;
    std::optional<unsigned> cached_position_;
    std::optional<unsigned> cached_now_;
    PalLColSet cached_set_;
    bool cached_all_ = false;
    QORString builtin_name_;
    // Objects read with an old-layout template that it does not hold otherwise.
    std::vector<std::unique_ptr<QORObject>> stream_objects_;
};

// The template file of a model path: a ".crm" folder gets "ref_mod.nam" added;
// any other path is the template file itself. Cached for the process.
QORString template_path_of_model(const QORString& model_path);
// A shared template (one use more), or null. cm, dependant and delegate apply
// only when the template is loaded by this call.
PalTemplate* acquire_template(const QORFileReference& model, ChangeManager* cm = nullptr,
                              DirtyableOb* dependant = nullptr, PalTemplateDelegate* delegate = nullptr);
void release_template(const QORFileReference& model);
// Uses of the template under the model's key; 0 when it is not loaded.
int template_use_count(const QORFileReference& model);

// Writes a template file (the newest layout) atomically; 0 or a stream error code.
int save_template(const PalTemplate& t, const QORString& path);

// Quoted slot names joined by ", " and " and "; "[unnamed]" for an empty name.
QORString slot_names_text(const PalLColSet& set, const PalTemplate& t);
QORMessage slot_names_message(const PalLColSet& set, const PalTemplate& t);
