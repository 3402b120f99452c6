// The frame-ordered list of cells a track keeps (keys or header cells), with
// the cursor that makes lookups of nearby frames cheap, and its iterator.
#pragma once
#include <atomic>

#include "BaseCell.h"
#include "QORObject.h"

class BaseCellList : public QORObject {
    QOR_DECLARE_CLASS(BaseCellList)
public:
    BaseCellList() = default;
    BaseCellList(const BaseCellList&) = delete;
    BaseCellList& operator=(const BaseCellList&) = delete;
    explicit BaseCellList(QORIStream& in);
    ~BaseCellList() override;
    void storer(QOROStream& out) const override;

    // The body of the stored form, for lists embedded in their owner's record.
    void store_body(QOROStream& out) const;
    void read_body(QORIStream& in);

    // The last cell whose frame is at most f; null when there is none.
    BaseCell* find(int f);
    // As find, but the cell before when the found one stands exactly at f.
    BaseCell* find_before(int f);
    // The cell find gives when it stands exactly at f.
    BaseCell* at(int f);
    // 1-based position; -1 when the cell is not in the list.
    int index_of(const BaseCell* cell) const;
    // After every cell of the same frame.
    void insert(BaseCell* cell);
    void insert_at(BaseCell* cell, int f);
    // Unlinks the cell and hands it back.
    BaseCell* remove(BaseCell* cell);
    void delete_all();

    BaseCell* head() const { return head_; }
    BaseCell* tail() const { return tail_; }
    BaseCell* cursor() const { return cursor_.load(std::memory_order_relaxed); }
    int count() const;
    bool is_empty() const { return head_ == nullptr; }

private:
    // The look-up between the head and the tail, from where the last one ended.
    BaseCell* find_from_cursor(int f);

    BaseCell* head_ = nullptr;
    BaseCell* tail_ = nullptr;
    // Only a hint where the last look-up ended: renders on several threads read
    // one track at once, each moving it, and any cell of the list will do.
    std::atomic<BaseCell*> cursor_{nullptr};
};

// Inline: tracks are read at every frame, and most look-ups end at an end.
inline BaseCell* BaseCellList::find(int f) {
    if (head_ == nullptr || head_->frame() > f) return nullptr;
    if (tail_->frame() < f) return tail_;
    return find_from_cursor(f);
}

// Walks a list from head to tail as they were when the walk reached them:
// cells appended behind the tail during the walk are not visited.
class CellIterator {
public:
    explicit CellIterator(const BaseCellList& list) : list_(list) {}
    BaseCell* next();

private:
    const BaseCellList& list_;
    BaseCell* current_ = nullptr;
    bool started_ = false;
    bool done_ = false;
};
