// Ratio links: a key's values, and those of its run, follow another numeric
// track as offset + ratio x source, locked so that the track has a chosen value
// at a chosen frame. The column-wide form is only read from old files and is
// turned into a key's link when links are resolved.
#pragma once
#include <vector>

#include "QORObject.h"
#include "SubColumnWatcher.h"
#include "Vector.h"

// A key's link stores a ratio, a lock value and a lock frame, and works out its offset from them
// instead of storing it. Values are then read from the source track at the frame of the in-between
// cell. A watcher on the source reports changed frames to the link through source_changed, so the
// linked run can follow. RatioColumnData is the simpler column-wide form, with one stored offset
// and factor.
class InbetweenCell;
class NumericKeyCell;
class NumericSubColumn;
class RatioKeyCellData;
class RatioColumnData;

class RatioKeyCellData : public QORObject {
    QOR_DECLARE_CLASS(RatioKeyCellData)
public:
    explicit RatioKeyCellData(NumericKeyCell* key);
    // Not copyable, because a link belongs to one key and has its own watcher on the source.
    // clone_for makes a link for another key.
    RatioKeyCellData(const RatioKeyCellData&) = delete;
    RatioKeyCellData& operator=(const RatioKeyCellData&) = delete;
    explicit RatioKeyCellData(QORIStream& in);
    ~RatioKeyCellData() override;
    void storer(QOROStream& out) const override;

    RatioKeyCellData* clone_for(NumericKeyCell* key) const;
    void copy_from(const RatioKeyCellData& other);
    virtual void attach();

    void set_ratio(const Vector& v);
    void set_lock_value(const Vector& v);
    void set_lock_frame(int frame);
    void set_source(NumericSubColumn* track);
    void set_measure_type(int type) { measure_type_ = type; }
    int measure_type() const { return measure_type_; }

    void apply();
    void source_changed(int first, int last);
    // The offset that makes the lock hold. With ratio 2, lock value 10 and a source of 3 at the
    // lock frame it is 10 - 2 x 3 = 4; where the source is 5, the linked value is 4 + 2 x 5 = 14.
    double offset(int i) const;
    int mode() const;
    double blended_ratio(int i, const InbetweenCell& cell) const;
    double blended_offset(int i, const InbetweenCell& cell) const;
    double value_at_cell(int i, const InbetweenCell& cell) const;
    Vector value_vector_at(const InbetweenCell& cell) const;
    Vector blended_ratio_vector(const InbetweenCell& cell) const;
    std::vector<NumericSubColumn*> candidate_sources() const;

    const Vector& ratio() const { return ratio_; }
    const Vector& lock_value() const { return lock_value_; }
    int lock_frame() const { return lock_frame_; }
    int components() const { return components_; }
    NumericSubColumn* source() const { return source_; }
    NumericKeyCell* key() const { return key_; }
    void set_key(NumericKeyCell* key) { key_ = key; }
    SubColumnWatcher* watcher() const { return watcher_; }

private:
    friend class RatioWatcher;
    double source_value(int i, int frame) const;
    double read_source(int i, int frame, bool unbuffered) const;
    void drop_watcher();

    Vector ratio_;
    Vector lock_value_;
    NumericKeyCell* key_ = nullptr;
    int components_ = 1;
    int lock_frame_ = 1;
    NumericSubColumn* source_ = nullptr;
    int measure_type_ = 1;
    SubColumnWatcher* watcher_ = nullptr;
    bool busy_ = false;
    // Mutable because the methods that read values are const, so a const call can still change
    // this flag.
    mutable bool reading_ = false;
};

// Registered with the source; tells the link of changes of the source's frames.
class RatioWatcher : public SubColumnWatcher {
public:
    RatioWatcher(RatioKeyCellData* link, SubColumn* track);
    ~RatioWatcher() override;
    void frames_changed(int a, int b) override;
    void subcolumn_destroyed() override;

private:
    // Not owned. The link must drop its watcher before it goes away, or the source's next change
    // would reach a deleted link.
    RatioKeyCellData* link_;
};

class RatioColumnData : public QORObject {
    QOR_DECLARE_CLASS(RatioColumnData)
public:
    RatioColumnData() = default;
    RatioColumnData(const RatioColumnData&) = delete;
    RatioColumnData& operator=(const RatioColumnData&) = delete;
    explicit RatioColumnData(QORIStream& in);
    ~RatioColumnData() override;
    void storer(QOROStream& out) const override;

    RatioColumnData* clone_for(NumericSubColumn* owner) const;
    virtual void resolve();
    void attach();
    void source_changed(int first, int last);

    // The starting pair, offset 0 and factor 1, passes the source through unchanged. With offset 5
    // and factor 2, a source of 3 gives 11.
    double offset = 0.0;
    double factor = 1.0;
    int column_number = 0;
    int track_number = 0;
    NumericSubColumn* source() const { return source_; }
    NumericSubColumn* owner() const { return owner_; }
    void set_owner(NumericSubColumn* o) { owner_ = o; }
    // Sets the pointer alone; watcher_ stays as it was, so watching the new source is a separate
    // step.
    void set_source(NumericSubColumn* s) { source_ = s; }
    SubColumnWatcher* watcher() const { return watcher_; }

private:
    friend class ColumnRatioWatcher;
    void drop_watcher();
    NumericSubColumn* source_ = nullptr;
    NumericSubColumn* owner_ = nullptr;
    SubColumnWatcher* watcher_ = nullptr;
};

class ColumnRatioWatcher : public SubColumnWatcher {
public:
    ColumnRatioWatcher(RatioColumnData* link, SubColumn* source);
    ~ColumnRatioWatcher() override;
    void frames_changed(int a, int b) override;
    void subcolumn_destroyed() override;

private:
    RatioColumnData* link_;
};
