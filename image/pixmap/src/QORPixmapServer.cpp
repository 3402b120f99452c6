// The base part of pixmap servers: mode and flag, read in the layouts that
// streams of earlier versions used.
#include "QORPixmapServer.h"

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(QORPixmapServer, "QORObject", -1)

namespace {

int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return in.error() != 0 ? 0 : v;
}

}  // namespace

QORPixmapServer::QORPixmapServer(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v < 10) {
        read_int(in);  // a field of the oldest layout, no longer meaningful
        return;
    }
    if (v <= 16) return;
    const int mode = read_int(in);
    const int flag = read_int(in);
    if (v >= 40 && v <= 53) {
        double unused = 0.0;
        in >> unused;
    }
    if (in.error() != 0) return;
    // Streams of 17 to 26 numbered the modes differently: their 1 is today's 2.
    mode_ = (v <= 26 && mode == 1) ? 2 : mode;
    flag_ = flag != 0;
}

void QORPixmapServer::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<int>(mode_) << (flag_ ? 1 : 0);
}

QORString QORPixmapServer::name_at(int) const { return name(); }
bool QORPixmapServer::test_at(int) { return test(); }
void QORPixmapServer::action_a_at(int) { action_a(); }
void QORPixmapServer::action_b_at(int) { action_b(); }
