// How scenes, levels, palettes and colour models name a file or folder: the path
// in its local form (opens it here) and its universal form (names it from any
// machine), with the side data kept about the path — named lists of referring
// files and named text attributes. Side data is shared by every reference to the
// same universal path through two process-wide registries, and is read on first
// use from the side file beside the referenced file ("X=kvd" for a palette X.pal,
// the file "kvd" inside a folder otherwise).
//
// The registries are locked: references may be used from the render worker as
// well as from the user-interface thread (each reference object by one thread).
#pragma once
#include <cstdint>
#include <vector>

#include "QORString.h"
#include "QORStringList.h"

class QORFileReferenceList;
class QORFileReferenceEDList;

class QORFileReference {
public:
    QORFileReference();
    // alerts: whether converting the path may show alerts.
    explicit QORFileReference(const QORString& path, int kind = 0, bool alerts = true);
    // Copies both paths, the kind and the loaded mark; the copy has no changes of its own.
    QORFileReference(const QORFileReference& other);
    // As destroying this reference, then copying other.
    QORFileReference& operator=(const QORFileReference& other);
    // Drops side-data changes made through this reference (revert) when it has any.
    ~QORFileReference();

    bool is_empty() const { return universal_path_.is_empty(); }
    const QORString& local_path() const { return local_path_; }
    const QORString& universal_path() const { return universal_path_; }
    int kind() const { return kind_; }
    void set_kind(int kind) { kind_ = static_cast<std::uint8_t>(kind); }
    bool is_loaded() const { return loaded_; }
    bool is_dirty() const { return dirty_; }

    // Points the reference at another path; side data kept under the old path moves along.
    void set_path(const QORString& path, bool alerts);
    void set_universal_path(const QORString& universal);
    // A slash-separated path of older material.
    void set_foreign_path(const QORString& foreign);

    // The last component of the local path without its extension; null for a null path.
    QORString base_name() const;
    // Where the side data of this path is kept.
    QORString side_file_path() const;

    // A new copy of the list kept under relation (the caller deletes it), or null.
    QORFileReferenceList* referrers(const QORString& relation);
    // The relations under which lists are kept for this path, in no order.
    std::vector<QORString> relations();
    // Stores a copy of list (an empty list for null) unless it equals the stored one.
    void set_referrers(const QORString& relation, const QORFileReferenceList* list);
    // Adds a record for referrer under relation; returns its number.
    int add_referrer(const QORString& relation, const QORFileReference& referrer);
    // Removes the records of referrer; the number of the last removed, or -1.
    int remove_referrer(const QORString& relation, const QORFileReference& referrer);

    // The value stored under name, or a null string.
    QORString lookup_attribute(const QORString& name);
    void set_attribute(const QORString& name, const QORString& value);

    // Forgets the side data of this path in the registries and reads it again.
    void revert();
    // Whether this reference last read a side file that is there but damaged
    // (and so counts as none).
    bool side_file_damaged() const { return side_file_damaged_; }

    // Writes the side data of this path to its side file (atomically: a failed save
    // leaves the old file) with the attribute "UNC format" naming the converter.
    // 0 on success, else a stream error code (EINVAL when the reference has no
    // local file to keep side data beside). With file given, the side data is
    // written there instead (a writer that puts several files in place at once).
    int save_side_data(const QORString& file = QORString());

private:
    void load_side_data();
    // The path from a side file, made absolute against this reference.
    QORString resolve(const QORString& path) const;

    QORString local_path_;
    QORString universal_path_;
    std::uint8_t kind_ = 0;
    bool loaded_ = false;
    bool dirty_ = false;
    bool side_file_damaged_ = false;
};

// One element of a referrer list.
struct FileReferenceRecord {
    FileReferenceRecord() = default;
    FileReferenceRecord(const QORFileReference& owner_ref, const QORFileReference& referrer_ref,
                        const QORString& relation_name)
        : owner(owner_ref), referrer(referrer_ref), relation(relation_name) {}

    QORFileReference owner;     // the file whose side data holds the list
    QORFileReference referrer;  // the file that refers to it
    QORString relation;         // the list's name ("Palettes", "Drawings", "RegTo", ...)
    int number = -1;            // unique within its list once added
};

// A list of records; owns its list, and a copy copies every record.
class QORFileReferenceList {
public:
    QORFileReferenceList();
    QORFileReferenceList(const QORFileReferenceList& other);
    QORFileReferenceList& operator=(const QORFileReferenceList& other) { return assign(other); }
    QORFileReferenceList& assign(const QORFileReferenceList& other);
    ~QORFileReferenceList();

    int count() const;
    // Adds the record at the head. A number other than -1 becomes the record's,
    // replacing any record of that number; a record still numbered -1 then takes
    // one more than the highest number of the others (at least 1). Returns the number.
    int add(const FileReferenceRecord& record, int number = -1);
    // Takes out every record whose referrer has the universal path; the number of
    // the last one taken out, or -1.
    int remove_referrer(const QORString& universal_path);
    // add(record, record.number) for each record in order, without a walk of the
    // list per record (side files may hold long lists).
    void add_each(const std::vector<FileReferenceRecord>& records);

    // The list, null only when memory ran out.
    QORFileReferenceEDList* list() const { return list_; }

private:
    QORFileReferenceEDList* list_;
};

// Walks a list's records from the head.
class FileRefDictIter {
public:
    explicit FileRefDictIter(const QORFileReferenceList* list);
    ~FileRefDictIter();
    FileRefDictIter(const FileRefDictIter&) = delete;
    FileRefDictIter& operator=(const FileRefDictIter&) = delete;

    bool more() const;
    void next();
    const FileReferenceRecord* entry() const;
    int count() const;                      // the record's number
    const QORFileReference* value() const;  // the record's referrer

    // The last record, in list order, with the number; null when none.
    static const FileReferenceRecord* record_with_number(const QORFileReferenceList* list, int number);

private:
    struct Cursor;
    Cursor* cursor_ = nullptr;
};

// The referring files of several lists, each path once.
class ReferrerPathList {
public:
    void add_path(const QORString& path);
    // Adds the local path of every record's referrer.
    void add_referrers(const QORFileReferenceList* list);
    const QORStringList& paths() const { return paths_; }

private:
    QORStringList paths_;
};

class ReferrerPathIter {
public:
    explicit ReferrerPathIter(const ReferrerPathList& list) : list_(&list) {}
    bool more() const { return index_ < list_->paths().count(); }
    void next() { ++index_; }
    QORString path() const { return list_->paths().nth(index_); }
    // Fills ref with a reference to the current path (kind 0, alerts on).
    void reference(QORFileReference& ref) const;

private:
    const ReferrerPathList* list_;
    int index_ = 0;
};
