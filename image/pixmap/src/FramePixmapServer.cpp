// A server presenting one fixed frame of another server.
#include <new>

#include "ProgramError.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmapServer.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(FramePixmapServer, "QORPixmapServer", -1)

namespace {
constexpr const char* kSource = "image/pixmap/src/FramePixmapServer";
constexpr int kFrameVersion = 10;

// Whether following the sources of frame servers from start comes back to self:
// forwarding would then never end.
bool leads_back_to(const QORObject* start, const FramePixmapServer* self) {
    // Walks the chain of sources. A null source, or an object that is not a frame server, ends it
    // with false, since nothing is forwarded beyond that point.
    const QORObject* at = start;
    while (at != nullptr) {
        if (at == self) return true;
        const auto* frame = dynamic_cast<const FramePixmapServer*>(at);
        if (frame == nullptr) return false;
        at = frame->source();
    }
    return false;
}

}  // namespace

// The source is only borrowed here: owned_source_ stays empty, so the source must outlive this
// server.
FramePixmapServer::FramePixmapServer(QORObject* source) : source_(source) {}

FramePixmapServer::FramePixmapServer(QORIStream& in) : QORPixmapServer(in) {
    // Streams before version 10 have no frame or source to read, so the members keep their
    // defaults.
    if (in.error() != 0 || in.version() < kFrameVersion) return;
    int frame = 0;
    in >> frame;
    if (in.error() != 0) return;
    frame_ = frame;
    QORObject* ob = in.read_object(nullptr);
    if (ob == nullptr) return;
    // A back reference names an object the stream has already handed out, so it is borrowed; only
    // an object read for the first time is owned here.
    const bool shared = in.last_read_was_back_reference();
    std::shared_ptr<QORObject> owned;
    // Ownership is taken before the checks below, so that their early returns free a newly read
    // object.
    if (!shared) owned.reset(ob);
    if (in.error() != 0) return;
    if (leads_back_to(ob, this)) {
        // A stream whose frame servers form a cycle.
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // Set only after every check has passed: a failed read never leaves a source that is about to
    // be freed.
    source_ = ob;
    owned_source_ = std::move(owned);
}

void FramePixmapServer::storer(QOROStream& out) const {
    QORPixmapServer::storer(out);
    // The frame goes before the source, the order in which the stream constructor reads them.
    out << static_cast<int>(frame_);
    out << source_;
}

QORObject* FramePixmapServer::copy() const { return new (std::nothrow) FramePixmapServer(*this); }

// Looks up the source anew on each call. A null source and one of another class both make the cast
// null; the error is reported with the line of the calling method, which then returns a neutral
// value or does nothing.
QORPixmapServer* FramePixmapServer::server(int line) const {
    auto* s = dynamic_cast<QORPixmapServer*>(source_);
    if (s == nullptr) program_error_stream(kSource, line) << "Program error, frame server without a source.\n";
    return s;
}

int FramePixmapServer::mode() const {
    const QORPixmapServer* s = server(__LINE__);
    return s ? s->mode() : 0;
}

void FramePixmapServer::set_mode(int mode) {
    if (QORPixmapServer* s = server(__LINE__)) s->set_mode(mode);
}

bool FramePixmapServer::flag() const {
    const QORPixmapServer* s = server(__LINE__);
    return s ? s->flag() : false;
}

void FramePixmapServer::set_flag(bool flag) {
    if (QORPixmapServer* s = server(__LINE__)) s->set_flag(flag);
}

QORRectangle FramePixmapServer::extent() const {
    const QORPixmapServer* s = server(__LINE__);
    return s ? s->extent() : QORRectangle();
}

// The calls that take an index for names, tests and actions are errors on a frame server; their
// counterparts without an index pass frame_ to the source instead.
QORString FramePixmapServer::name_at(int) const {
    program_error_stream(kSource, __LINE__) << "Program error.\n";
    return "Error";
}

QORString FramePixmapServer::name() const {
    const QORPixmapServer* s = server(__LINE__);
    return s ? s->name_at(frame_) : QORString("Error");
}

bool FramePixmapServer::test_at(int) {
    program_error_stream(kSource, __LINE__) << "Program error.\n";
    return false;
}

bool FramePixmapServer::test() {
    QORPixmapServer* s = server(__LINE__);
    return s ? s->test_at(frame_) : false;
}

void FramePixmapServer::action_a_at(int) { program_error_stream(kSource, __LINE__) << "Program error.\n"; }

void FramePixmapServer::action_a() {
    if (QORPixmapServer* s = server(__LINE__)) s->action_a_at(frame_);
}

void FramePixmapServer::action_b_at(int) { program_error_stream(kSource, __LINE__) << "Program error.\n"; }

void FramePixmapServer::action_b() {
    if (QORPixmapServer* s = server(__LINE__)) s->action_b_at(frame_);
}

bool FramePixmapServer::query4(double a, double b, double c, double d) {
    QORPixmapServer* s = server(__LINE__);
    return s ? s->query4(a, b, c, d) : false;
}

// The clone points at the same source and shares its ownership, so an owned source lives until the
// last of the sharing servers is gone. With a borrowed source the clone borrows too.
QORPixmapServer* FramePixmapServer::clone() const {
    auto* c = new (std::nothrow) FramePixmapServer(source_);
    if (c != nullptr) c->owned_source_ = owned_source_;
    return c;
}

// Unlike name_at, this accepts a call with an index but ignores it: the source is always asked for
// the item of frame_.
QORObject* FramePixmapServer::item_at(int) {
    QORPixmapServer* s = server(__LINE__);
    return s ? s->item_at(frame_) : nullptr;
}
