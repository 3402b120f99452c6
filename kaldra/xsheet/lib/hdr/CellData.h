// The value a cell of the exposure sheet shows: a label (a track's name in a
// header cell, the typed text in a text cell) and a flag. Families add members.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class BaseCell;

class CellData : public QORObject {
    QOR_DECLARE_CLASS(CellData)
public:
    explicit CellData(BaseCell* owner = nullptr);
    CellData(const CellData& other);
    CellData& operator=(const CellData&) = delete;
    // Reads the label and the owner reference; the reading cell checks that the
    // owner named is itself.
    explicit CellData(QORIStream& in);
    ~CellData() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    virtual CellData* clone() const;
    // True when loading must stop because a file the data names is lost.
    virtual bool file_check() { return false; }
    virtual const QORString* label() const { return label_; }
    virtual void set_label(const QORString& text);
    virtual bool flag() const { return flag_; }
    virtual void set_flag(bool b);

    // The owner's change marking; a placed key also re-times its frames.
    void changed();
    BaseCell* owner() const { return owner_; }
    void set_owner(BaseCell* owner) { owner_ = owner; }
    // The owner reference as read, before the reading cell has claimed the data.
    const QORObject* stored_owner() const { return stored_owner_; }

private:
    BaseCell* owner_ = nullptr;
    QORString* label_ = nullptr;
    bool flag_ = false;
    const QORObject* stored_owner_ = nullptr;
};
