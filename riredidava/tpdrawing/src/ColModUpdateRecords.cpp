/*
 * Two small keyed collections that load from and store to an object stream, with readers that also
 * accept older stream versions. Each stream constructor reads a count, gives up on a false one,
 * and passes its entries through add, so loaded entries obey the same rules as later ones. The
 * palette index keeps entries in arrival order with buckets of positions; the path map keeps the
 * entries themselves in buckets.
 */
#include "ColModUpdateRecords.h"

#include "ElementTraits.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(ColModPaletteIndex, "QORObject", 112)
QOR_DEFINE_CLASS(ColModPathMap, "QORObject", 124)

namespace {
// Entries arrive one by one, so a false count costs nothing until it runs out.
bool bad_count(QORIStream& in, long n) {
    if (n >= 0 && n <= kCollectionMaxStoredCount) return false;
    collection_read_error(in);
    return true;
}
}  // namespace

// Bytes from 0x80 up count as negative, so the sum and its remainder can fall below zero; adding
// kBuckets brings the result back into 0 to kBuckets - 1.
int ColModPaletteIndex::bucket_of(const QORString& key) {
    int sum = 0;
    for (const char* p = key.c_str(); *p; ++p) sum += static_cast<signed char>(*p);
    const int b = sum % kBuckets;
    return b < 0 ? b + kBuckets : b;
}

ColModPaletteIndex::ColModPaletteIndex(QORIStream& in) : QORObject(in) {
    const int version = in.version();
    int n = 0;
    in >> n;
    if (in.error() != 0 || bad_count(in, n)) return;
    for (int i = 0; i < n; ++i) {
        Entry e;
        e.key = QORString(in);
        e.second = QORString(in);
        // Streams before version 52 hold no third string; the key stands in for it.
        e.third = version >= 52 ? QORString(in) : e.key;
        if (version >= 112) {
            int flag = 1;
            in >> flag;
            e.flag = flag != 0;
        }
        if (in.error() != 0) return;
        add(e);
    }
}

void ColModPaletteIndex::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<int>(entries_.size());
    for (const Entry& e : entries_) {
        out.store(e.key);
        out.store(e.second);
        out.store(e.third);
        out << (e.flag ? 1 : 0);
    }
}

bool ColModPaletteIndex::add(const Entry& entry) {
    // The first entry of a key wins; a later duplicate is refused and changes nothing.
    if (find(entry.key)) return false;
    // The position is taken before push_back, when the size equals the new entry's index.
    buckets_[bucket_of(entry.key)].push_back(static_cast<int>(entries_.size()));
    entries_.push_back(entry);
    return true;
}

const ColModPaletteIndex::Entry* ColModPaletteIndex::find(const QORString& key) const {
    for (int i : buckets_[bucket_of(key)])
        if (entries_[i].key == key) return &entries_[i];
    return nullptr;
}

ColModPathMap::ColModPathMap(QORIStream& in) : QORObject(in) {
    const int version = in.version();
    long n = 0;
    in >> n;
    if (in.error() != 0 || bad_count(in, n)) return;
    for (long i = 0; i < n; ++i) {
        Entry e;
        char c = 0;
        in.get(c);
        e.index = static_cast<unsigned char>(c);
        e.path = QORString(in);
        // Versions 52 to 95 hold one more string here. It has to be read, or the next entry would
        // start at the wrong place.
        if (version >= 52 && version <= 95) QORString dropped(in);
        if (version >= 124) in >> e.number;
        if (in.error() != 0) return;
        add(e);
    }
}

void ColModPathMap::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.note_version(124);
    out << count();
    for (const auto& bucket : buckets_) {
        for (const Entry& e : bucket) {
            out.put(static_cast<char>(e.index));
            out.store(e.path);
            out << e.number;
        }
    }
}

void ColModPathMap::add(const Entry& entry) {
    auto& bucket = buckets_[entry.index % kBuckets];
    // Newest first: find meets the latest entry of an index before earlier ones, which are still
    // counted and stored.
    bucket.insert(bucket.begin(), entry);
}

const ColModPathMap::Entry* ColModPathMap::find(unsigned char index) const {
    for (const Entry& e : buckets_[index % kBuckets])
        if (e.index == index) return &e;
    return nullptr;
}

int ColModPathMap::count() const {
    int n = 0;
    for (const auto& bucket : buckets_) n += static_cast<int>(bucket.size());
    return n;
}
