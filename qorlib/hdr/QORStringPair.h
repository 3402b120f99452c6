// Two strings held together, as stored in streams.
#pragma once
#include "QORString.h"

// Takes both strings at construction, by copying or from a stream, and hands them out by value, so
// callers cannot change the pair through its accessors.
class QORStringPair : public QORObject {
    QOR_DECLARE_CLASS(QORStringPair)
public:
    // Both texts start null, not as allocated empty strings.
    QORStringPair() = default;
    QORStringPair(const QORString& first, const QORString& second) : first_(first), second_(second) {}
    explicit QORStringPair(QORIStream& in);
    ~QORStringPair() override;
    void storer(QOROStream& out) const override;

    QORString first() const { return first_; }
    QORString second() const { return second_; }

private:
    QORString first_;
    QORString second_;
};
