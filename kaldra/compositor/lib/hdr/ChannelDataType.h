// The channel type record of old streams: read as part of old channels and
// discarded there.
#pragma once
#include "QORObject.h"

class CNodeChannel;

class ChannelDataType : public QORObject {
    QOR_DECLARE_CLASS(ChannelDataType)
public:
    ChannelDataType() = default;
    explicit ChannelDataType(QORIStream& in);
    ~ChannelDataType() override;
    void storer(QOROStream& out) const override;

    int value = 0;
    CNodeChannel* shared = nullptr;  // not owned
    int count = 0;
    int* types = nullptr;
};
