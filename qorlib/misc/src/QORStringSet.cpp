/*
 * Holds a small set of C strings in a growing array of owned copies, and a map from such sets to
 * strings kept as a linked list. Searches are linear. Plain add accepts repeats, so uniqueness is
 * up to callers that use add_unique, and two sets are compared by is_subset_of both ways, which
 * ignores order and repeats. The map gives the value of an equal set, else of a larger set holding
 * the query, else its fallback.
 */
#include "QORStringSet.h"

#include <cstring>
#include <vector>

#include "QORClass.h"
#include "SmallUtils.h"

QOR_DEFINE_CLASS(QORStringSet, "QORObject", 56)
QOR_DEFINE_CLASS(QORStringSetToString, "QORObject", 56)

namespace {
constexpr int kInitialSlots = 7;

char* copy_text(const char* s) {
    size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}
}  // namespace

// ---- QORStringSet ----

QORStringSet::QORStringSet() : items_(new char*[kInitialSlots]()), free_(kInitialSlots) {}

QORStringSet::QORStringSet(const char* text) : QORStringSet() { add_unique(text); }

QORStringSet::QORStringSet(const QORStringSet& other) : QORObject(other) {
    make_slots(other.count_);
    for (int i = 0; i < other.count_; ++i) add(other.items_[i]);
}

// Reads an array ended by a null pointer; a null array gives an empty set.
QORStringSet::QORStringSet(const char* const* texts) {
    int n = 0;
    if (texts != nullptr)
        while (texts[n] != nullptr) ++n;
    make_slots(n);
    for (int i = 0; i < n; ++i) add(texts[i]);
}

QORStringSet::QORStringSet(const char* const* texts, int n) {
    // Null entries are left out of the size here, and add skips them again below.
    int present = 0;
    for (int i = 0; texts != nullptr && i < n; ++i)
        if (texts[i] != nullptr) ++present;
    make_slots(present);
    for (int i = 0; texts != nullptr && i < n; ++i) add(texts[i]);
}

QORStringSet::QORStringSet(const TextPtrArray& texts) : QORStringSet(texts.items(), texts.count()) {}

QORStringSet::QORStringSet(QORIStream& in) : QORObject(in) {
    int n = 0;
    in >> n;
    // A negative count is turned into a stream error. A string that fails to read ends the loop,
    // with the earlier ones kept.
    if (in.error() == 0 && n < 0) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    // The count comes from outside: gather what actually arrives before sizing.
    std::vector<QORString> read;
    for (int i = 0; in.error() == 0 && i < n; ++i) {
        QORString s;
        if (!read_string(in, s)) break;
        read.push_back(std::move(s));
    }
    make_slots(static_cast<int>(read.size()));
    for (const QORString& s : read) add(s.c_str());
}

QORStringSet::~QORStringSet() { free_all(); }

void QORStringSet::free_all() {
    if (items_ != nullptr)
        for (int i = 0; i < count_; ++i) delete[] items_[i];
    delete[] items_;
    items_ = nullptr;
    count_ = free_ = 0;
}

// Throws away the old contents, then makes room for n strings plus one spare slot. With the spare,
// n calls of add leave free_ at 1 and do not trigger growth; n = 0 still gives a real array.
void QORStringSet::make_slots(int n) {
    free_all();
    items_ = new char*[static_cast<size_t>(n) + 1]();
    free_ = n + 1;
}

QORStringSet& QORStringSet::operator=(const QORStringSet& other) {
    if (this == &other) return *this;
    make_slots(other.count_);
    for (int i = 0; i < other.count_; ++i) add(other.items_[i]);
    return *this;
}

void QORStringSet::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << count_;
    for (int i = 0; i < count_; ++i) store_string(out, QORString(items_[i]));
}

// Copies the text and keeps at least one slot free afterwards. From the initial 7 slots the
// seventh add brings free_ to 0, so the array grows to 14 slots with 7 free.
void QORStringSet::add(const char* text) {
    if (text == nullptr) return;
    items_[count_] = copy_text(text);
    ++count_;
    --free_;
    if (free_ < 1) {
        const int slots = 2 * count_;
        char** grown = new char*[static_cast<size_t>(slots)]();
        std::memcpy(grown, items_, static_cast<size_t>(count_) * sizeof(char*));
        delete[] items_;
        items_ = grown;
        free_ = slots - count_;
    }
}

void QORStringSet::add_unique(const char* text) {
    if (text != nullptr && !contains(text)) add(text);
}

void QORStringSet::add_all_unique(const QORStringSet& other) {
    if (&other == this) return;
    for (int i = 0; i < other.count_; ++i) add_unique(other.items_[i]);
}

bool QORStringSet::contains(const char* text) const {
    if (text == nullptr) return false;
    for (int i = 0; i < count_; ++i)
        if (std::strcmp(items_[i], text) == 0) return true;
    return false;
}

bool QORStringSet::is_subset_of(const QORStringSet& other) const {
    for (int i = 0; i < count_; ++i)
        if (!other.contains(items_[i])) return false;
    return true;
}

// ---- QORStringSetToString ----

struct QORStringSetToString::Entry {
    Entry(const QORStringSet& k, const QORString& v) : key(k), value(v) {}
    // Key and value travel in place: their read constructors run on the stream.
    explicit Entry(QORIStream& in) : key(in), value(in) {}
    Entry* next = nullptr;
    QORStringSet key;
    QORString value;
};

QORStringSetToString::QORStringSetToString(const QORString& fallback) : fallback_(fallback) {}

QORStringSetToString::QORStringSetToString(QORIStream& in) : QORObject(in), fallback_(in) {
    for (;;) {
        char c = '\0';
        in.get(c);
        if (in.error() != 0 || c == '\0') break;
        auto* e = new Entry(in);
        // Linked before the error check, so the destructor frees even a half-read entry.
        e->next = entries_;
        entries_ = e;
        if (in.error() != 0) break;
    }
}

QORStringSetToString::~QORStringSetToString() {
    while (entries_ != nullptr) {
        Entry* e = entries_;
        entries_ = e->next;
        delete e;
    }
}

void QORStringSetToString::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(fallback_);
    for (const Entry* e = entries_; e != nullptr; e = e->next) {
        // A 1 byte announces each entry and a 0 byte ends the list, which is what the reading
        // constructor loops on.
        out.put('\1');
        out.store(e->key);
        out.store(e->value);
    }
    out.put('\0');
}

void QORStringSetToString::set(const QORStringSet& key, const QORString& value) {
    for (Entry* e = entries_; e != nullptr; e = e->next) {
        // Subsets both ways means equal, so setting {a, b} replaces the value of {b, a}.
        if (e->key.is_subset_of(key) && key.is_subset_of(e->key)) {
            e->value = value;
            return;
        }
    }
    auto* e = new Entry(key, value);
    e->next = entries_;
    entries_ = e;
}

// An equal set ends the walk at once. Otherwise each superset met overwrites the one before, so
// the one furthest down the list wins: query {a} against {a, b} and then {a, c} gives the value of
// {a, c}.
QORString QORStringSetToString::lookup(const QORStringSet& query) const {
    QORString result(fallback_);
    for (const Entry* e = entries_; e != nullptr; e = e->next) {
        if (!query.is_subset_of(e->key)) continue;
        result = e->value;
        if (e->key.is_subset_of(query)) break;
    }
    return result;
}

int QORStringSetToString::count() const {
    int n = 0;
    for (const Entry* e = entries_; e != nullptr; e = e->next) ++n;
    return n;
}
