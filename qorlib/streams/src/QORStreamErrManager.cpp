/*
 * Holds a stream error record of two integers, three flags and two names, and moves it to and from
 * a stream. The reading constructor and storer must keep the same field order, with the flags
 * travelling as 0 and 1.
 */
#include "QORStreamErrManager.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(QORStreamErrManager, "QORObject", 72)

namespace {

int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return v;
}

}  // namespace

// Members are initialised in declaration order, which is the stream order.
QORStreamErrManager::QORStreamErrManager(QORIStream& in)
    : QORObject(in),
      error_(read_int(in)),
      code2_(read_int(in)),
      flag1_(read_int(in) != 0),
      flag2_(read_int(in) != 0),
      flag3_(read_int(in) != 0),
      name1_(in),
      name2_(in) {}

void QORStreamErrManager::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << error_ << code2_ << (flag1_ ? 1 : 0) << (flag2_ ? 1 : 0) << (flag3_ ? 1 : 0);
    out.store(name1_);
    out.store(name2_);
}

void QORStreamErrManager::set_names(const QORString& text) {
    name1_ = text;
    name2_ = text;
}

// Leaves code2_ and both names as they were.
void QORStreamErrManager::reset(bool flag2) {
    error_ = 0;
    flag1_ = false;
    flag3_ = false;
    flag2_ = flag2;
}
