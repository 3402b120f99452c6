// The slot dictionary of a template: slot number to slot info, a generated
// hash dictionary of the Dict family.
#pragma once
#include "Dict.h"
#include "SlotInfo.h"

// Supplies the list and dictionary templates with the operations they need on a slot info, then
// derives the bucket list and the dictionary that uses it.
template <>
struct ElementTraits<PalLColInfo> {
    static constexpr bool never_equal = false;
    static bool equal(const PalLColInfo& a, const PalLColInfo& b) { return a == b; }
    // Every pair ranks equal, so this order cannot tell two infos apart, though equal can.
    static int order(const PalLColInfo&, const PalLColInfo&) { return 0; }
    static void write(QOROStream& out, const PalLColInfo& v) { out.store(v); }
    static void read(QORIStream& in, PalLColInfo& slot) {
        // Reading exists only as a constructor, so the old element is destroyed and rebuilt in the
        // same storage.
        slot.~PalLColInfo();
        ::new (static_cast<void*>(&slot)) PalLColInfo(in);
    }
    static void print(QOROStream& out, const PalLColInfo& v) {
        v.name().print_on(out);
        qor_write_plain(out, " ");
    }
};

extern template class AssocESList<int, PalLColInfo, 51>;

class intPalLColInfoAssocESList : public AssocESList<int, PalLColInfo, 51> {
    QOR_DECLARE_CLASS(intPalLColInfoAssocESList)
public:
    using AssocESList::AssocESList;
};

// Including files don't instantiate this implicitly; one source file must define the
// instantiation.
extern template class Dict<int, PalLColInfo, intPalLColInfoAssocESList, 256>;

class intPalLColInfoDict : public Dict<int, PalLColInfo, intPalLColInfoAssocESList, 256> {
    QOR_DECLARE_CLASS(intPalLColInfoDict)
public:
    using Dict::Dict;
};
