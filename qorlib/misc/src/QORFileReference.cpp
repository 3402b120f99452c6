// File references, their referrer lists and the two process-wide side-data registries.
#include "QORFileReference.h"

#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AlertHandler.h"
#include "FileReferenceCollections.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "PathConverter.h"
#include "QORMessage.h"

namespace {

using RecordNode = QORFileReferenceEDList::Node;

// Referrer lists by universal path and relation, and attributes by universal path
// and name. Built on first use and never destroyed (references may outlive
// static destruction). The lock is taken again from inside: loading side data
// makes references, and an alert handler may use references too.
struct Registries {
    std::recursive_mutex mutex;
    // The outer key is the universal path, so all references to one path share one entry, and a
    // change made through one of them is seen by the others.
    QORStringQORStringQORFileReferenceListDictDict* referrers = new QORStringQORStringQORFileReferenceListDictDict;
    QORStringQORStringQORStringDictDict* attributes = new QORStringQORStringQORStringDictDict;
};

// The function-local static is initialised once even when several threads arrive together.
Registries& registries() {
    static Registries* r = new Registries;
    return *r;
}

// Takes no lock itself: the caller holds the mutex for as long as it uses the result, which points
// into the registry. Without create, an unknown path gives null, so plain lookups add no entries.
QORStringQORFileReferenceListDict* lists_of(Registries& r, const QORString& path, bool create) {
    auto* e = r.referrers->find(path);
    if (!e && create) {
        r.referrers->set(path, QORStringQORFileReferenceListDict());
        e = r.referrers->find(path);
    }
    return e ? &e->value : nullptr;
}

// The attribute counterpart of lists_of(), with the same rules for the lock and for create.
QORStringQORStringDict* attributes_of(Registries& r, const QORString& path, bool create) {
    auto* e = r.attributes->find(path);
    if (!e && create) {
        r.attributes->set(path, QORStringQORStringDict());
        e = r.attributes->find(path);
    }
    return e ? &e->value : nullptr;
}

// Gives null both for an unknown path and for a known path without this relation. The pointer
// leads into the registry, so the mutex must stay held while it is used.
const QORFileReferenceList* stored_list(Registries& r, const QORString& path, const QORString& relation) {
    QORStringQORFileReferenceListDict* lists = lists_of(r, path, false);
    if (!lists) return nullptr;
    auto* e = lists->find(relation);
    return e ? &e->value : nullptr;
}

// Null stands for a missing list as well as for one whose storage could not be allocated, so
// callers test one pointer.
const EDListBase* chain(const QORFileReferenceList* l) { return l && l->list() ? &l->list()->list : nullptr; }

// The same records: as many, and pairwise equal referrer paths and numbers from the head.
bool same_records(const QORFileReferenceList* a, const QORFileReferenceList* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    const EDListBase* ca = chain(a);
    const EDListBase* cb = chain(b);
    if (!ca || !cb) return ca == cb;
    if (ca->count() != cb->count()) return false;
    const EDNodeBase* na = ca->sentinel.next;
    const EDNodeBase* nb = cb->sentinel.next;
    for (; na != &ca->sentinel && nb != &cb->sentinel; na = na->next, nb = nb->next) {
        const FileReferenceRecord& ra = static_cast<const RecordNode*>(na)->value;
        const FileReferenceRecord& rb = static_cast<const RecordNode*>(nb)->value;
        if (ra.number != rb.number || ra.referrer.universal_path() != rb.referrer.universal_path()) return false;
    }
    return true;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

std::string with_separators(std::string s, char sep) {
    for (char& c : s)
        if (is_sep(c)) c = sep;
    return s;
}

// The next number for a list whose numbers are `used`: one more than the highest,
// at least 1; when the highest is INT_MAX, the lowest positive number not in use.
int next_free_number(const std::set<int>& used) {
    // Numbers 3 and 5 give 6, and 0 and -4 give 1. With 1, 2 and INT_MAX the scan below counts n
    // up to 3, meets INT_MAX and stops, so the result is 3.
    if (used.empty()) return 1;
    const int highest = *used.rbegin();
    if (highest < 1) return 1;
    if (highest < INT_MAX) return highest + 1;
    int n = 1;
    for (int u : used) {
        // Zero and negative numbers come first in the set and must not stop the search for a gap.
        if (u < n) continue;
        if (u > n) break;
        ++n;
    }
    return n;
}

// Side data read from a side file, kept apart until the whole file proved sound.
struct SideData {
    std::vector<std::pair<QORString, QORFileReferenceList>> lists;
    std::vector<std::pair<QORString, QORString>> attributes;
};

// Name of the attribute in which save_side_data() records the path converter. load_side_data()
// compares it with the converter in use, so changing this text would cut off the check for files
// already written.
const QORString kUncFormat("UNC format");

}  // namespace

// ---- QORFileReferenceList ----

QORFileReferenceList::QORFileReferenceList() : list_(new (std::nothrow) QORFileReferenceEDList) {}

// list_ is null after a failed allocation, and the methods test for that. A source without storage
// yields an empty list here, not another null one.
QORFileReferenceList::QORFileReferenceList(const QORFileReferenceList& other)
    : list_(other.list_ ? new (std::nothrow) QORFileReferenceEDList(*other.list_)
                        : new (std::nothrow) QORFileReferenceEDList) {}

// Tries the allocation again if this list has no storage yet. A source without storage empties
// this list.
QORFileReferenceList& QORFileReferenceList::assign(const QORFileReferenceList& other) {
    if (this == &other) return *this;
    if (!list_) list_ = new (std::nothrow) QORFileReferenceEDList;
    if (list_) {
        if (other.list_) *list_ = *other.list_;
        else list_->list.delete_all();
    }
    return *this;
}

QORFileReferenceList::~QORFileReferenceList() { delete list_; }

int QORFileReferenceList::count() const { return list_ ? list_->count() : 0; }

// A number of -1 keeps the record's own number, and if that is -1 too, the list picks one. Records
// that already have the number are dropped and the new one goes in at the head: adding number 2 to
// 1, 2, 4 gives 2, 1, 4, while adding with -1 gives 5, 1, 2, 4. Returns the number used, or -1
// without memory.
int QORFileReferenceList::add(const FileReferenceRecord& record, int number) {
    if (!list_) return -1;
    // Copied first, because record may refer to a node that the loop below deletes.
    FileReferenceRecord r(record);
    if (number != -1) r.number = number;
    EDListBase& l = list_->list;
    std::set<int> used;
    for (EDNodeBase* n = l.sentinel.next; n != &l.sentinel;) {
        // Taken before the node may be deleted, since its next pointer is gone afterwards.
        EDNodeBase* following = n->next;
        const int own = static_cast<RecordNode*>(n)->value.number;
        if (own == r.number) {
            l.unlink(n);
            delete n;
        } else {
            used.insert(own);
        }
        n = following;
    }
    if (r.number == -1) r.number = next_free_number(used);
    RecordNode* node = new (std::nothrow) RecordNode(r);
    if (!node) return -1;
    l.insert_after(&l.sentinel, node);
    return r.number;
}

// Removes every record of that referrer, since one path may be listed under several numbers.
// Returns the number of the last one met from the head, or -1 if there was none.
int QORFileReferenceList::remove_referrer(const QORString& universal_path) {
    if (!list_) return -1;
    int last = -1;
    EDListBase& l = list_->list;
    for (EDNodeBase* n = l.sentinel.next; n != &l.sentinel;) {
        EDNodeBase* following = n->next;
        const FileReferenceRecord& r = static_cast<RecordNode*>(n)->value;
        if (r.referrer.universal_path() == universal_path) {
            last = r.number;
            l.unlink(n);
            delete n;
        }
        n = following;
    }
    return last;
}

void QORFileReferenceList::add_each(const std::vector<FileReferenceRecord>& records) {
    if (!list_) return;
    if (!list_->list.is_empty()) {
        for (const FileReferenceRecord& r : records) add(r, r.number);
        return;
    }
    // The outcome of add() record by record on an empty list, without walking the
    // list each time: side files may hold long lists.
    std::vector<FileReferenceRecord> added(records);
    // Marks the records that survive. One whose number comes again later is replaced, as add()
    // would do.
    std::vector<bool> alive(added.size(), false);
    std::map<int, size_t> live;  // number -> index into added
    std::set<int> used;
    for (size_t i = 0; i < added.size(); ++i) {
        FileReferenceRecord& r = added[i];
        // With numbers 3, -1, 3 the second record becomes 4 and the third displaces the first. The
        // list then reads 3 (the third record), 4.
        auto same = live.find(r.number);
        if (same != live.end()) {
            alive[same->second] = false;
            used.erase(r.number);
            live.erase(same);
        }
        // r refers into added, so the number chosen here is the one the node gets below.
        if (r.number == -1) r.number = next_free_number(used);
        live[r.number] = i;
        used.insert(r.number);
        alive[i] = true;
    }
    // Each record went in at the head: the last one added comes first.
    EDListBase& l = list_->list;
    for (size_t i = added.size(); i-- > 0;) {
        if (!alive[i]) continue;
        RecordNode* node = new (std::nothrow) RecordNode(added[i]);
        if (!node) return;
        l.append_node(node);
    }
}

// ---- FileRefDictIter ----

struct FileRefDictIter::Cursor {
    // Kept beside the node because the end of the ring is recognised by the address of its
    // sentinel. The iterator walks the list's own nodes, so the list must outlive it and the
    // current node must not be removed.
    const EDListBase* chain = nullptr;
    const EDNodeBase* node = nullptr;
};

// A null list, a list without storage and a failed allocation of the cursor all give an iterator
// that is at its end from the start.
FileRefDictIter::FileRefDictIter(const QORFileReferenceList* list) : cursor_(new (std::nothrow) Cursor) {
    if (!cursor_) return;
    cursor_->chain = chain(list);
    cursor_->node = cursor_->chain ? cursor_->chain->sentinel.next : nullptr;
}

FileRefDictIter::~FileRefDictIter() { delete cursor_; }

bool FileRefDictIter::more() const {
    return cursor_ && cursor_->chain && cursor_->node != &cursor_->chain->sentinel;
}

// Does nothing at the end, so stepping too far does not wrap round to the head.
void FileRefDictIter::next() {
    if (more()) cursor_->node = cursor_->node->next;
}

const FileReferenceRecord* FileRefDictIter::entry() const {
    return more() ? &static_cast<const RecordNode*>(cursor_->node)->value : nullptr;
}

// Returns the number stored in the current record, not how many records there are; -1 at the end.
int FileRefDictIter::count() const { return more() ? entry()->number : -1; }

const QORFileReference* FileRefDictIter::value() const { return more() ? &entry()->referrer : nullptr; }

// Walks the whole list, so the last match would win if a number occurred twice; add() keeps
// numbers unique. The result points into the list and is valid as long as that record is.
const FileReferenceRecord* FileRefDictIter::record_with_number(const QORFileReferenceList* list, int number) {
    const FileReferenceRecord* found = nullptr;
    for (FileRefDictIter it(list); it.more(); it.next())
        if (it.entry()->number == number) found = it.entry();
    return found;
}

// ---- ReferrerPathList ----

void ReferrerPathList::add_path(const QORString& path) { paths_.add(path, true); }

// A null list adds nothing. The local form of each referrer's path is what gets collected.
void ReferrerPathList::add_referrers(const QORFileReferenceList* list) {
    for (FileRefDictIter it(list); it.more(); it.next()) add_path(it.value()->local_path());
}

void ReferrerPathIter::reference(QORFileReference& ref) const { ref = QORFileReference(path(), 0, true); }

// ---- QORFileReference ----

QORFileReference::QORFileReference() : local_path_(""), universal_path_("") {}

QORFileReference::QORFileReference(const QORString& path, int kind, bool alerts)
    : local_path_(""), universal_path_(""), kind_(static_cast<std::uint8_t>(kind)) {
    // Makes sure the registries exist before the reference is used, even for an empty path.
    registries();
    if (path.is_empty()) return;
    if (path_is_universal(path)) {
        // A universal path goes through the local form and back, so that different spellings of
        // one file end at the same registry key.
        local_path_ = path_to_local(path);
        universal_path_ = normalised_universal(path_to_universal(local_path_, false));
    } else {
        universal_path_ = path_to_universal(path, alerts);
    }
    // Derived last from the universal path in both cases, so that the two forms agree.
    local_path_ = path_to_local(universal_path_);
}

// dirty_ is not taken over: the unsaved change stays the business of the original, and destroying
// the copy does not revert it.
QORFileReference::QORFileReference(const QORFileReference& other)
    : local_path_(other.local_path_),
      universal_path_(other.universal_path_),
      kind_(other.kind_),
      loaded_(other.loaded_) {}

QORFileReference& QORFileReference::operator=(const QORFileReference& other) {
    if (this == &other) return *this;
    // Must come before the paths are overwritten, because revert() finds the registry entries by
    // the old universal path.
    if (dirty_) revert();
    local_path_ = other.local_path_;
    universal_path_ = other.universal_path_;
    kind_ = other.kind_;
    loaded_ = other.loaded_;
    dirty_ = false;
    return *this;
}

// Unsaved changes do not outlive the reference that made them: revert() drops the path's registry
// entries and reads the side file again. A caller that wants to keep them calls save_side_data()
// first.
QORFileReference::~QORFileReference() {
    if (dirty_) revert();
    local_path_ = "dead";
    universal_path_ = "dead";
}

// Changing from one path to another takes the registered side data along to the new key and marks
// it unsaved. A reference that had no path yet just takes the new one and stays as clean as it
// was.
void QORFileReference::set_path(const QORString& path, bool alerts) {
    const QORString u = normalised_universal(path_to_universal(path, alerts));
    if (!universal_path_.is_empty() && universal_path_ != u) {
        Registries& r = registries();
        std::lock_guard lock(r.mutex);
        if (auto* e = r.referrers->find(universal_path_)) {
            // A copy, because removing the entry ends the life of the value e points to.
            const QORStringQORFileReferenceListDict moved(e->value);
            r.referrers->remove(universal_path_);
            r.referrers->set(u, moved);
        }
        if (auto* e = r.attributes->find(universal_path_)) {
            const QORStringQORStringDict moved(e->value);
            r.attributes->remove(universal_path_);
            r.attributes->set(u, moved);
        }
        dirty_ = true;
    }
    universal_path_ = u;
    local_path_ = path_to_local(universal_path_);
}

// Goes through the local form so that set_path() does the normalising and the moving of side data
// in one place.
void QORFileReference::set_universal_path(const QORString& universal) { set_path(path_to_local(universal), false); }

void QORFileReference::set_foreign_path(const QORString& foreign) { set_universal_path(path_from_foreign(foreign)); }

// The leaf without its last extension: "/a/part.pal" gives "part". A null path gives a null
// string.
QORString QORFileReference::base_name() const {
    if (local_path_.is_null()) return QORString();
    QORString leaf = local_path_.leaf_name();
    leaf.replace_extension("");
    return leaf;
}

// A ".pal" file has its side file next to it, and any other path is taken as a folder that holds
// it: "/a/part.pal" gives "/a/part=kvd", and "/a/lib" gives "/a/lib/kvd".
QORString QORFileReference::side_file_path() const {
    QORString p(local_path_);
    if (p.extension() == ".pal") {
        p.replace_extension("");
        p += "=kvd";
    } else {
        p.add_path_component("kvd");
    }
    return p;
}

// Turns a path relative to this reference into a full one; paths that do not start with "." come
// back unchanged. The reference itself counts as the starting level, so from "/a/b/x.pal" the path
// "../y.pal" gives "/a/b/y.pal", and "./y" gives "/a/b/x.pal/y".
QORString QORFileReference::resolve(const QORString& path) const {
    const char* t = path.c_str();
    // A local start joins with "/"; the guard keeps a universal start's "\\host".
    const bool local = universal_path_.c_str()[0] == '/';
    const char sep = local ? '/' : '\\';
    // A cut must lie beyond this index. In "\\host" the last separator is at index 1, so the host
    // stays however many ".." follow.
    const size_t keep = local ? 0 : 2;
    auto fix = [&](const char* rest) { return local ? with_separators(rest, '/') : std::string(rest); };
    if (t[0] == '.' && t[1] == '.') {
        std::string start = universal_path_.c_str();
        std::string rest = t;
        // Each round takes one ".." off rest and one component off start. A bare ".." at the end
        // has no separator after it and is matched separately.
        while ((rest.size() >= 3 && rest[0] == '.' && rest[1] == '.' && is_sep(rest[2])) || rest == "..") {
            const size_t cut = start.find_last_of("\\/");
            if (cut != std::string::npos && cut > keep) start.resize(cut);
            rest.erase(0, rest == ".." ? 2 : 3);
        }
        if (!rest.empty()) {
            start.push_back(sep);
            start += fix(rest.c_str());
        }
        return QORString(start.c_str());
    }
    if (t[0] == '.' && is_sep(t[1])) return universal_path_ + fix(t + 1).c_str();
    return path;
}

// Reads the side file into the registries, at most once per reference until revert() clears
// loaded_. The methods that read or change side data call this first: an entry created before
// loading would look like loaded data in the check below, and the file would never be read.
void QORFileReference::load_side_data() {
    if (universal_path_.is_empty() || loaded_) return;
    Registries& r = registries();
    QORString written_by;
    {
        std::lock_guard lock(r.mutex);
        // Another reference to the same path has already brought the data in. Reading the file
        // again would overwrite changes not yet saved.
        if (r.referrers->find(universal_path_) || r.attributes->find(universal_path_)) {
            loaded_ = true;
            return;
        }
        // Only a local file is opened: a path still in universal or drive form
        // names nothing on this machine.
        if (local_path_.c_str()[0] == '/') {
            HeaderIStream in(side_file_path().c_str());
            SideData data;
            bool changed = false;
            // A file that cannot be opened counts as unsound too, which skips both loops.
            bool sound = in.error() == 0;
            while (sound) {
                QORString relation;
                // The first section is a run of relation, record count and then number and path
                // for each record. An empty relation name ends it.
                if (!read_string(in, relation)) sound = false;
                if (!sound || relation.is_empty()) break;
                int n = -1;
                in >> n;
                // The count comes from the file, so a negative one marks the file as damaged. A
                // count that is too large runs into a read error in the loop below.
                if (in.error() != 0 || n < 0) {
                    sound = false;
                    break;
                }
                std::vector<FileReferenceRecord> records;
                for (int i = 0; i < n && sound; ++i) {
                    int number = -1;
                    in >> number;
                    QORString stored;
                    if (in.error() != 0 || !read_string(in, stored)) {
                        sound = false;
                        break;
                    }
                    const QORString converted = path_from_foreign(stored);
                    // Remembers that the stored spelling differs from the one now in use, so that
                    // the data is marked as unsaved below.
                    if (converted != stored) changed = true;
                    // Starts without a path, so set_universal_path() moves no side data and the
                    // temporary reference stays clean.
                    QORFileReference referrer;
                    referrer.set_universal_path(resolve(converted));
                    records.emplace_back(*this, referrer, relation);
                    records.back().number = number;
                }
                if (!sound) break;
                data.lists.emplace_back(relation, QORFileReferenceList());
                // The file holds the records from tail to head, and adding them one after another
                // at the head restores the list's order.
                data.lists.back().second.add_each(records);
            }
            // The second section is a run of name and value pairs, again ended by an empty name.
            while (sound) {
                QORString name;
                QORString value;
                if (!read_string(in, name)) sound = false;
                if (!sound || name.is_empty()) break;
                if (!read_string(in, value)) sound = false;
                if (sound) data.attributes.emplace_back(name, value);
            }
            // A damaged side file counts as none: nothing of it is kept.
            side_file_damaged_ = !sound && ::file_exists(side_file_path());
            // Nothing reaches the registries before both sections are read to their end, so a file
            // cut short leaves no half-loaded lists behind.
            if (sound) {
                for (const auto& [relation, list] : data.lists)
                    lists_of(r, universal_path_, true)->set(relation, list);
                for (const auto& [name, value] : data.attributes)
                    attributes_of(r, universal_path_, true)->set(name, value);
                if (changed) dirty_ = true;
                if (QORStringQORStringDict* attrs = attributes_of(r, universal_path_, false))
                    if (auto* e = attrs->find(kUncFormat)) written_by = e->value;
            }
        }
        // Set even when there was no usable file, so that this reference does not try to open it
        // on every call.
        loaded_ = true;
    }
    // Raised after the lock is released and loaded_ is set, so a handler that uses this reference
    // finds the data in place and other threads are not held up by the alert.
    if (!written_by.is_empty()) {
        const QORString ours = path_converter_name();
        if (written_by != ours)
            alert(QORMessage("asset/DifferentConversion", MessageText(local_path_), MessageText(written_by),
                             MessageText(ours)));
    }
}

// Returns a copy that the caller must delete, so it can be read without the lock and changing it
// does not touch the registry. Null when the relation has no stored list or memory runs out.
QORFileReferenceList* QORFileReference::referrers(const QORString& relation) {
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    const QORFileReferenceList* stored = stored_list(r, universal_path_, relation);
    return stored ? new (std::nothrow) QORFileReferenceList(*stored) : nullptr;
}

// The names are copied under the lock, so the caller can go through them while lists are being
// changed.
std::vector<QORString> QORFileReference::relations() {
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    std::vector<QORString> names;
    if (QORStringQORFileReferenceListDict* d = lists_of(r, universal_path_, false))
        for (QORStringQORFileReferenceListDict::Iterator it(*d); it.more(); it.next())
            names.push_back(it.current()->key);
    return names;
}

// Replaces the whole list of one relation; a null list stores an empty one. The data counts as
// changed only if the records really differ, so setting the same list again does not call for a
// save.
void QORFileReference::set_referrers(const QORString& relation, const QORFileReferenceList* list) {
    if (is_empty()) return;
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    if (same_records(stored_list(r, universal_path_, relation), list)) return;
    lists_of(r, universal_path_, true)->set(relation, list ? *list : QORFileReferenceList());
    dirty_ = true;
}

// Returns the number given to the new record, or -1 for an empty reference.
int QORFileReference::add_referrer(const QORString& relation, const QORFileReference& referrer) {
    if (is_empty()) return -1;
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    const QORFileReferenceList* stored = stored_list(r, universal_path_, relation);
    // Works on a copy. Changed in place, the stored list would be compared with itself in
    // set_referrers(), and the change would never be marked as unsaved.
    QORFileReferenceList updated = stored ? *stored : QORFileReferenceList();
    const int number = updated.add(FileReferenceRecord(*this, referrer, relation), -1);
    set_referrers(relation, &updated);
    return number;
}

// Returns the number of the last record removed, or -1 if the referrer was not listed. In that
// case the copy equals the stored list and set_referrers() leaves everything as it was. A list
// that becomes empty stays registered under its relation.
int QORFileReference::remove_referrer(const QORString& relation, const QORFileReference& referrer) {
    if (is_empty()) return -1;
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    const QORFileReferenceList* stored = stored_list(r, universal_path_, relation);
    if (!stored) return -1;
    QORFileReferenceList updated(*stored);
    const int last = updated.remove_referrer(referrer.universal_path());
    set_referrers(relation, &updated);
    return last;
}

// A missing attribute gives a null string. The value is returned by copy, since the entry may
// change once the lock is released.
QORString QORFileReference::lookup_attribute(const QORString& name) {
    load_side_data();
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    QORStringQORStringDict* attrs = attributes_of(r, universal_path_, false);
    if (!attrs) return QORString();
    auto* e = attrs->find(name);
    return e ? e->value : QORString();
}

void QORFileReference::set_attribute(const QORString& name, const QORString& value) {
    if (is_empty()) return;
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    // Besides skipping an unchanged value, this call loads the side file, which has to happen
    // before attributes_of() creates an entry for the path. The lock is already held, so no other
    // thread can step in between comparing and setting.
    if (lookup_attribute(name) == value) return;
    attributes_of(r, universal_path_, true)->set(name, value);
    dirty_ = true;
}

// Throws away the registered side data of this path, for the other references to it as well, and
// reads the side file again.
void QORFileReference::revert() {
    Registries& r = registries();
    std::lock_guard lock(r.mutex);
    r.referrers->remove(universal_path_);
    r.attributes->remove(universal_path_);
    loaded_ = false;
    // Cleared before loading, because load_side_data() sets it again when it had to convert stored
    // paths.
    dirty_ = false;
    load_side_data();
}

// Writes to the given file, or to side_file_path() if the name is empty. Returns 0 or an error
// code; EINVAL means the reference has no path on this machine.
int QORFileReference::save_side_data(const QORString& file) {
    if (is_empty() || local_path_.c_str()[0] != '/') return EINVAL;
    load_side_data();
    // Done before the snapshot so that the converter's name goes into the file with the other
    // attributes.
    set_attribute(kUncFormat, path_converter_name());

    // A snapshot, so that the file is written without holding the registries.
    std::vector<std::pair<QORString, std::vector<std::pair<int, QORString>>>> lists;
    std::vector<std::pair<QORString, QORString>> attributes;
    {
        Registries& r = registries();
        std::lock_guard lock(r.mutex);
        if (QORStringQORFileReferenceListDict* d = lists_of(r, universal_path_, false)) {
            for (QORStringQORFileReferenceListDict::Iterator it(*d); it.more(); it.next()) {
                // An empty name would end the section early when read back.
                if (it.current()->key.is_empty()) continue;
                std::vector<std::pair<int, QORString>> records;
                if (const EDListBase* c = chain(&it.current()->value)) {
                    // Reading adds each record at the head: write from the tail so
                    // that the list comes back in its order.
                    for (const EDNodeBase* n = c->sentinel.prev; n != &c->sentinel; n = n->prev) {
                        const FileReferenceRecord& rec = static_cast<const RecordNode*>(n)->value;
                        records.emplace_back(rec.number, rec.referrer.universal_path());
                    }
                }
                lists.emplace_back(it.current()->key, std::move(records));
            }
        }
        if (QORStringQORStringDict* d = attributes_of(r, universal_path_, false)) {
            for (QORStringQORStringDict::Iterator it(*d); it.more(); it.next())
                if (!it.current()->key.is_empty()) attributes.emplace_back(it.current()->key, it.current()->value);
        }
    }

    // The layout must match what load_side_data() reads. One relation "uses" with one record 1 for
    // "/a/b" is written as "uses", 1, 1, "/a/b", then an empty string, the attribute pairs and
    // another empty string.
    QOROFileStream out(file.is_empty() ? side_file_path().c_str() : file.c_str());
    const QORString end("");
    for (const auto& [relation, records] : lists) {
        store_string(out, relation);
        out << static_cast<int>(records.size());
        for (const auto& [number, path] : records) {
            out << number;
            store_string(out, path);
        }
    }
    store_string(out, end);
    for (const auto& [name, value] : attributes) {
        store_string(out, name);
        store_string(out, value);
    }
    store_string(out, end);
    out.close();
    // Asked for after closing, so that an error raised by close() counts too. On failure dirty_
    // stays set and the changes are still treated as unsaved.
    const int error = out.error();
    if (error == 0) dirty_ = false;
    return error;
}
