// QORStringSet: a growable array of owned C strings, compared with strcmp,
// always ending in at least one null slot. QORStringSetToString: a map from
// sets of strings to a string, with a fallback when no set matches.
#pragma once
#include "QORString.h"

class TextPtrArray;

class QORStringSet : public QORObject {
    QOR_DECLARE_CLASS(QORStringSet)
public:
    QORStringSet();  // seven null slots
    explicit QORStringSet(const char* text);
    QORStringSet(const QORStringSet& other);
    // A null-terminated array of C strings; null gives an empty set.
    explicit QORStringSet(const char* const* texts);
    // The first n texts of an array (null entries skipped).
    QORStringSet(const char* const* texts, int n);
    // Copies the array's strings (null entries skipped).
    explicit QORStringSet(const TextPtrArray& texts);
    explicit QORStringSet(QORIStream& in);
    ~QORStringSet() override;
    QORStringSet& operator=(const QORStringSet& other);

    void storer(QOROStream& out) const override;

    // Appends a copy without checking for an equal one; null is ignored.
    void add(const char* text);
    void add_unique(const char* text);
    void add_all_unique(const QORStringSet& other);
    bool contains(const char* text) const;
    // Every string of this set is in other; the empty set is a subset of any set.
    bool is_subset_of(const QORStringSet& other) const;

    int count() const { return count_; }
    int free_slots() const { return free_; }
    int slots() const { return count_ + free_; }
    // The string at index, or null out of range.
    const char* at(int index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }
    // The null-terminated array.
    const char* const* items() const { return items_; }

private:
    void free_all();
    // Frees everything, then makes room for n strings and a null slot.
    void make_slots(int n);
    char** items_ = nullptr;
    int count_ = 0;
    int free_ = 0;
};

class QORStringSetToString : public QORObject {
    QOR_DECLARE_CLASS(QORStringSetToString)
public:
    explicit QORStringSetToString(const QORString& fallback = QORString());
    explicit QORStringSetToString(QORIStream& in);
    QORStringSetToString(const QORStringSetToString&) = delete;
    QORStringSetToString& operator=(const QORStringSetToString&) = delete;
    ~QORStringSetToString() override;
    void storer(QOROStream& out) const override;

    void set_fallback(const QORString& fallback) { fallback_ = fallback; }
    const QORString& fallback() const { return fallback_; }
    // The first entry whose set equals key takes the value; otherwise a new entry
    // goes to the head.
    void set(const QORStringSet& key, const QORString& value);
    // An entry equal to the query wins when met; otherwise the last entry whose
    // set holds all of the query; otherwise the fallback.
    QORString lookup(const QORStringSet& query) const;
    int count() const;

private:
    struct Entry;
    QORString fallback_;
    Entry* entries_ = nullptr;
};
