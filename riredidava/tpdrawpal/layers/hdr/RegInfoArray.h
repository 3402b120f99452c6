// A drawing's registrations to other artwork (the ".rgi" member): per entry the
// placement matrix and the indices of its "RegTo" and "RegMatte" records in the
// owning drawing's reference lists. The paths themselves live in those lists;
// binding to the owner copies them into the entries.
#pragma once
#include <memory>

#include "DirtyableOb.h"
#include "Matrix.h"
#include "QORFileReference.h"

// One registration of a drawing; owned by its array.
class RegInfoEntry {
public:
    // Copies the matrix and the reference (none when null); no matte.
    RegInfoEntry(int reg_to_index, bool flag, const Matrix33& matrix, const QORFileReference* reg_to,
                 int reg_matte_index);
    RegInfoEntry(const RegInfoEntry& other);
    RegInfoEntry& operator=(const RegInfoEntry&) = delete;
    ~RegInfoEntry();

    int reg_to_index() const { return reg_to_index_; }
    int reg_matte_index() const { return reg_matte_index_; }
    bool flag() const { return flag_; }
    const Matrix33& matrix() const { return matrix_; }
    const QORFileReference* reg_to() const { return reg_to_.get(); }
    const QORFileReference* reg_matte() const { return reg_matte_.get(); }

    // Each keeps a copy of the reference (none when null).
    void set_reg_to(const QORFileReference* ref);
    void set_reg_matte(const QORFileReference* ref);

    // Same flag, matrices equal within 1e-6, and both without a RegTo
    // reference or both with one of the same path. Indices and mattes do not count.
    bool operator==(const RegInfoEntry& other) const;
    bool operator!=(const RegInfoEntry& other) const { return !(*this == other); }

private:
    int reg_to_index_;
    bool flag_;
    Matrix33 matrix_;
    int reg_matte_index_;
    std::unique_ptr<QORFileReference> reg_to_;
    std::unique_ptr<QORFileReference> reg_matte_;
};

class RegInfoArray : public DirtyableOb {
    QOR_DECLARE_CLASS(RegInfoArray)
public:
    static constexpr int kCapacity = 64;

    explicit RegInfoArray(QORFileReference* owner = nullptr);
    // A count outside 0 .. 64 fails the stream and reads no entry. Entries have
    // no references until bind_owner.
    explicit RegInfoArray(QORIStream& in);
    RegInfoArray(const RegInfoArray& other);
    RegInfoArray& operator=(const RegInfoArray&) = delete;
    ~RegInfoArray() override;

    void storer(QOROStream& out) const override;

    int count() const { return count_; }
    // 0 .. count-1, unchecked.
    RegInfoEntry& entry(int i) const { return *entries_[i]; }
    QORFileReference* owner() const { return owner_; }

    // Copies the owner's "RegTo" and "RegMatte" references into the entries of their indices.
    void bind_owner(QORFileReference* owner);
    // Entry i's RegTo path has an extension other than ".gra" and ".drw".
    bool is_image_reference(int i) const;
    // Reports empty RegTo paths and offers missing reg-to files to the file
    // locator; a chosen replacement goes into the entry and the owner's list.
    void check_references();
    // Registers reg_to (and reg_matte when given) with the owner, appends an
    // entry and marks the array dirty. A full array takes nothing: false, reported.
    bool add_entry(const QORFileReference& reg_to, bool flag, const Matrix33& matrix,
                   const QORFileReference* reg_matte, int reg_matte_index);

private:
    QORFileReference* owner_;
    int count_ = 0;
    std::unique_ptr<RegInfoEntry> entries_[kCapacity];
};

// Null arrays count as empty ones.
bool reg_info_equal(const RegInfoArray* a, const RegInfoArray* b);
