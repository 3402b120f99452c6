// A stored list of strings of a drawing; only ever read from a stream.
#pragma once
#include <memory>

#include "QORLinkedList.h"

class DrawStringList : public QORObject {
    QOR_DECLARE_CLASS(DrawStringList)
public:
    // The list as an object pointer; anything but a list leaves it empty.
    explicit DrawStringList(QORIStream& in);
    ~DrawStringList() override;
    void storer(QOROStream& out) const override;

    const QORLinkedList& strings() const { return *strings_; }

private:
    std::unique_ptr<QORLinkedList> strings_;
};
