// The display settings of a track kept per node type in the column preference
// files; each track family stores its own settings in a subclass.
#pragma once
#include "QORObject.h"

class SubColPrefs : public QORObject {
    QOR_DECLARE_CLASS(SubColPrefs)
public:
    SubColPrefs() = default;
    explicit SubColPrefs(QORIStream& in) : QORObject(in) {}
    ~SubColPrefs() override;
};
