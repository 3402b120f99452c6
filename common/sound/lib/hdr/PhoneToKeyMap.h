// The drawing to expose for each of the 18 lip-sync groups, built from the
// mapping text a drawing level carries ("name^" per group) or read from a
// mapping file.
#pragma once
#include "DirtyableOb.h"
#include "PhonemeTables.h"
#include "QORString.h"

class PhoneToKeyMap : public DirtyableOb {
    QOR_DECLARE_CLASS(PhoneToKeyMap)
public:
    static constexpr int kVersion = 156;

    // Every name "1" for an empty text; else the pieces before each of the
    // first 18 "^", in group order (a last piece without "^" is not used).
    explicit PhoneToKeyMap(const QORString& mapping_text = QORString(""));
    explicit PhoneToKeyMap(QORIStream& in);
    void storer(QOROStream& out) const override;

    // A copy of the group's drawing name; "" outside 0..17.
    QORString key_name(int group) const;
    void set_key_name(int group, const QORString& name);

    // The map a mapping file holds; null when it holds none.
    static PhoneToKeyMap* read(const QORString& path);
    bool write(const QORString& path) const;

private:
    QORString names_[phonemes::kGroups];
};
