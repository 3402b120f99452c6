// Old class names still found in stored streams, mapped to their current names.
#pragma once

class Dictionary;

class OldClassNameTable {
public:
    OldClassNameTable();
    ~OldClassNameTable();
    OldClassNameTable(const OldClassNameTable&) = delete;
    OldClassNameTable& operator=(const OldClassNameTable&) = delete;
    const char* current_name(const char* name) const;
    void add_row(const char* old_name, const char* current_name);

private:
    Dictionary* table_;
};
