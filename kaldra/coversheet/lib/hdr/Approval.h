// One sign-off of a cover sheet: whether the stage is approved, by whom and on
// which day.
#pragma once
#include "QORDate.h"
#include "QORObject.h"
#include "QORString.h"

class Approval : public QORObject {
    QOR_DECLARE_CLASS(Approval)
public:
    // Not approved, no user, the all-zero date.
    Approval() : date(0, 0, 0, 0) {}
    Approval(const Approval&) = default;
    Approval& operator=(const Approval&) = default;
    explicit Approval(QORIStream& in);
    void storer(QOROStream& out) const override;

    bool approved = false;
    QORString user;
    QORDate date;
};
