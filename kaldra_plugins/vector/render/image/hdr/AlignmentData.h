// A stored record of the vector renderer: a name, a flag, a scale and a
// source and a target pair of points. Nothing uses the values; files that
// hold one read and write it back unchanged.
#pragma once
#include "QORObject.h"
#include "QORString.h"
#include "Vector.h"

class AlignmentData : public QORObject {
    QOR_DECLARE_CLASS(AlignmentData)
public:
    explicit AlignmentData(QORIStream& in);
    void storer(QOROStream& out) const override;

    double scale = 1.0;
    Vector2 source_points[2] = {Vector2(-0.5, 0), Vector2(0.5, 0)};
    Vector2 target_points[2] = {Vector2(-100, 0), Vector2(100, 0)};
    bool flag = false;
    QORString name;
    int index = -1;  // not stored
};
