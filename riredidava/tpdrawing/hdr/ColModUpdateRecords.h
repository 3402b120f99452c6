// Records that describe a colour-model update: an index of palette entries
// keyed by text, and a map from a one-byte index to a path. They are read from
// the files of earlier layouts.
#pragma once
#include <array>
#include <vector>

#include "QORObject.h"
#include "QORString.h"

class ColModPaletteIndex : public QORObject {
    QOR_DECLARE_CLASS(ColModPaletteIndex)
public:
    struct Entry {
        QORString key;
        QORString second;
        QORString third;
        bool flag = true;
    };
    static constexpr int kBuckets = 200;

    ColModPaletteIndex() = default;
    explicit ColModPaletteIndex(QORIStream& in);
    void storer(QOROStream& out) const override;

    // A key already present keeps its entry; false then.
    bool add(const Entry& entry);
    const Entry* find(const QORString& key) const;
    // In insertion order.
    const std::vector<Entry>& entries() const { return entries_; }
    // The sum of the key's characters as signed bytes, into 0 .. 199.
    static int bucket_of(const QORString& key);

private:
    std::vector<Entry> entries_;
    std::array<std::vector<int>, kBuckets> buckets_;
};

class ColModPathMap : public QORObject {
    QOR_DECLARE_CLASS(ColModPathMap)
public:
    struct Entry {
        unsigned char index = 255;
        QORString path;
        int number = -1;
    };
    static constexpr int kBuckets = 127;

    ColModPathMap() = default;
    explicit ColModPathMap(QORIStream& in);
    // Raises the recorded class version to 124.
    void storer(QOROStream& out) const override;

    // A new entry goes to the front of its bucket.
    void add(const Entry& entry);
    // The first entry of the index in its bucket, or null.
    const Entry* find(unsigned char index) const;
    int count() const;

private:
    std::array<std::vector<Entry>, kBuckets> buckets_;  // front is index 0
};
