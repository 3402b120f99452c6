// The writer's table of objects already written in the current top-level object
// write, by address, so that a second reference becomes a back reference.
// Tables are pooled: encoders borrow one for their lifetime, and a table keeps
// its slots between uses, so opening a stream allocates nothing.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "QORObject.h"

class QORResourceArbitrator;

class ObjectNumberingTable : public QORObject {
public:
    // Slots a table starts with, and the most it keeps for the next use (16 MB).
    static constexpr int kFirstCapacity = 1024;
    static constexpr int kKeptCapacity = 1 << 20;

    ObjectNumberingTable();
    ObjectNumberingTable(const ObjectNumberingTable&) = delete;
    ObjectNumberingTable& operator=(const ObjectNumberingTable&) = delete;
    ~ObjectNumberingTable() override;

    // The number of ob, or -1 when it is not in the table. An address entered
    // twice answers its first number.
    int find(const void* ob) const;
    // Enters ob under the next number and returns that number; -1 when memory
    // ran out (or ob is null).
    int enter(const void* ob);
    // find, and when ob is not there enter as well (found false then): one
    // walk of its probe sequence. -1 when memory ran out (or ob is null).
    int find_or_enter(const void* ob, bool& found);
    // Takes the entry of ob with that number out again; the number stays used.
    void remove(const void* ob, int number);
    // Forgets every entry and restarts the numbering at 0.
    void clear();

    int next_number() const { return next_; }
    int entry_count() const { return entries_; }
    int capacity() const { return static_cast<int>(mask_ + 1); }

    // The process-wide pool the encoders borrow from (created on first use).
    static QORResourceArbitrator& pool();

private:
    // Open addressing, probing a few neighbours and then by a hashed jump. A slot is in use when its stamp is
    // the table's current one, so clearing only moves the stamp on; a removed
    // entry keeps its slot with a null address until the table is rebuilt.
    struct Slot {
        const void* ob;
        int number;
        std::uint32_t stamp;
    };
    std::size_t home_of(const void* ob) const;
    // The slots an address may occupy, in order.
    struct Probe {
        static constexpr int kNeighbours = 4;
        std::size_t at, jump, mask;
        int count;
        void next() { at = (at + (++count < kNeighbours ? 1 : jump)) & mask; }
    };
    Probe probe_of(const void* ob) const;
    bool used(const Slot& s) const { return s.stamp == stamp_; }
    // Whether one more entry would leave the table more than half taken.
    bool full() const { return !slots_ || static_cast<std::size_t>(occupied_ + 1) * 2 > mask_ + 1; }
    // Allocates capacity slots (a power of two), all free; false when memory ran out.
    bool allocate(std::size_t capacity);
    // Moves the entries into new slots, dropping the marks of removed ones.
    bool rehash(std::size_t capacity);
    // Puts an entry in the first free slot of its probe sequence.
    void place(const void* ob, int number);

    struct FreeSlots {
        void operator()(Slot* p) const { std::free(p); }
    };
    std::unique_ptr<Slot[], FreeSlots> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::uint32_t stamp_ = 1;
    int next_ = 0;
    int entries_ = 0;
    int occupied_ = 0;  // entries and marks of removed ones
};
