// The toolkit's own preferences: the measurement units in which coordinates
// are shown and typed, kept in "<app>.pref" in the preferences folder.
// QORPrefs_PBC is the portable part; QORPrefs is the object stored.
#pragma once
#include "QORObject.h"

class QORPrefs_PBC : public QORObject {
    QOR_DECLARE_CLASS(QORPrefs_PBC)
public:
    QORPrefs_PBC() = default;
    explicit QORPrefs_PBC(QORIStream& in) : QORObject(in) {}

    virtual int stored_value() const = 0;
    // Records the type and makes it the type of the process-wide units converter.
    virtual void set_units(int type);
    int units() const { return units_; }

protected:
    int units_ = 1;
};

class QORPrefs : public QORPrefs_PBC {
    QOR_DECLARE_CLASS(QORPrefs)
public:
    // Streams before this version carry no units type: fields.
    static constexpr int kUnitsVersion = 60;

    explicit QORPrefs(int stored_value = 0) : stored_(stored_value) {}
    // Reads the stored value and the units type, and applies the type at once.
    explicit QORPrefs(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int stored_value() const override { return stored_; }
    virtual void apply_units(int type) { set_units(type); }

private:
    int stored_ = 0;
};
