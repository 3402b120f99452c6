// The questions a template asks before a user edit of its slots; the locked
// delegate refuses every edit.
#pragma once

class PalTemplate;
class VisAttAbility;

class PalTemplateDelegate {
public:
    virtual ~PalTemplateDelegate() = default;
    virtual bool may_edit(PalTemplate* t) = 0;
    virtual bool may_delete(PalTemplate* t, int index) = 0;
    virtual bool may_rename(PalTemplate* t, int index) = 0;
    virtual bool may_set_ability(PalTemplate* t, int index) = 0;
    // May ask the user and clean up the slot's uses first.
    virtual bool confirm_delete(PalTemplate* t, int index) = 0;
    // Not asked by templates.
    virtual bool reserved_query(PalTemplate* t, int index, int value) = 0;
    virtual bool confirm_set_ability(PalTemplate* t, int index, const VisAttAbility& a) = 0;
    // May narrow a to what the slot can be given.
    virtual bool confirm_set_ability_erase(PalTemplate* t, int index, VisAttAbility& a) = 0;
};

// Answers false to everything; shared by the built-in templates.
PalTemplateDelegate* locked_template_delegate();
