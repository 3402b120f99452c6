// The empty pixmap server.
#include <new>

#include "ProgramError.h"
#include "QORClass.h"
#include "QORPixmapServer.h"

QOR_DEFINE_CLASS(NullPixmapServer, "QORPixmapServer", -1)

namespace {
constexpr const char* kSource = "image/pixmap/src/NullPixmapServer";
}

QORObject* NullPixmapServer::copy() const { return new (std::nothrow) NullPixmapServer(*this); }

// A fixed square with its corner at the origin, so the area is not empty although there is no
// image behind it.
QORRectangle NullPixmapServer::extent() const { return QORRectangle(Vector2(0.0, 0.0), Vector2(60.0, 60.0)); }

// Reports an error and yields null, which callers have to expect; copy is the call that duplicates
// this server.
QORPixmapServer* NullPixmapServer::clone() const {
    program_error_stream(kSource, __LINE__) << "Program error.\n";
    return nullptr;
}

QORObject* NullPixmapServer::item_at(int) {
    program_error_stream(kSource, __LINE__) << "Program error.\n";
    return nullptr;
}
