// The two name lists a level check compares, and the set that compares them:
// the names the keys of a drawing column stand for, the names of the level's
// drawings, and a set of names that counts which of its names were looked up.
#pragma once
#include <map>
#include <vector>

#include "NameList.h"
#include "QORString.h"

class DopingSubColumn;
class InkPaintLevel;
class KeyCell;

// The keys in frame order, each as a drawing's full name: the level's name,
// one blank and the drawing name, wherever the column puts its prefix.
class KeyNameList : public NameList {
public:
    explicit KeyNameList(const DopingSubColumn& column);
    int count() const override { return static_cast<int>(keys_.size()); }
    QORString name_at(int i) const override;

private:
    std::vector<KeyCell*> keys_;
    QORString level_name_;
};

// The level's drawings in list order, by their full names.
class DrawingNameList : public NameList {
public:
    explicit DrawingNameList(const InkPaintLevel& level) : level_(level) {}
    int count() const override;
    QORString name_at(int i) const override;

private:
    const InkPaintLevel& level_;
};

// Distinct strings in buckets by hash; a lookup that finds a string marks it.
class NameSet {
public:
    void insert(const QORString& s);
    // True when the string is in the set; it counts as matched from then on.
    bool contains(const QORString& s);
    // Every string of the set was found by a lookup.
    bool all_matched() const;

private:
    struct Bucket {
        std::vector<QORString> strings;
        std::vector<bool> matched;
    };
    std::map<unsigned, Bucket> buckets_;
    std::size_t unmatched_ = 0;
};
