// Pixmap servers: objects standing for a source of images indexed by frame.
// QORPixmapServer is the abstract base; FramePixmapServer presents one fixed
// frame of another server as a server of its own; NullPixmapServer is the empty
// source. They are created by reading them from object streams (and a frame
// server by cloning one), and stored again unchanged.
#pragma once
#include <cstdint>
#include <memory>

#include "QORObject.h"
#include "QORString.h"
#include "Rectangle.h"

class QORPixmapServer : public QORObject {
    QOR_DECLARE_CLASS(QORPixmapServer)
public:
    QORPixmapServer() = default;
    QORPixmapServer(const QORPixmapServer&) = default;
    // The base part, whose layout depends on the stream's version.
    explicit QORPixmapServer(QORIStream& in);

    void storer(QOROStream& out) const override;

    virtual int mode() const { return mode_; }
    virtual void set_mode(int mode) { mode_ = mode; }
    virtual bool flag() const { return flag_; }
    virtual void set_flag(bool flag) { flag_ = flag; }
    virtual int kind() const = 0;
    virtual int reserved_count() const { return 0; }
    virtual QORRectangle extent() const = 0;
    // The _at variants take a frame; here they ignore it and call their plain twin.
    virtual QORString name_at(int frame) const;
    virtual QORString name() const = 0;
    virtual bool test_at(int frame);
    virtual bool test() = 0;
    virtual void action_a_at(int frame);
    virtual void action_a() = 0;
    virtual void action_b_at(int frame);
    virtual void action_b() = 0;
    virtual bool query4(double a, double b, double c, double d) = 0;
    // A new server for the caller to delete, or null.
    virtual QORPixmapServer* clone() const = 0;
    virtual QORObject* item_at(int value) = 0;
    virtual void hook() {}

private:
    int32_t mode_ = 0;
    bool flag_ = false;
    [[maybe_unused]] bool spare_ = false;  // a second flag, never stored nor used
};

// One fixed frame of another server. Frame-dependent questions go to the source
// with the stored frame; the source is shared with clones and kept alive by the
// frame servers that read it fresh from a stream.
class FramePixmapServer : public QORPixmapServer {
    QOR_DECLARE_CLASS(FramePixmapServer)
public:
    FramePixmapServer() = default;
    // Frame 0 on a source that the caller keeps alive.
    explicit FramePixmapServer(QORObject* source);
    explicit FramePixmapServer(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int mode() const override;
    void set_mode(int mode) override;
    bool flag() const override;
    void set_flag(bool flag) override;
    int kind() const override { return 1; }
    QORRectangle extent() const override;
    // A frame server is itself one frame: asking it for another is a program error.
    QORString name_at(int frame) const override;
    QORString name() const override;
    bool test_at(int frame) override;
    bool test() override;
    void action_a_at(int frame) override;
    void action_a() override;
    void action_b_at(int frame) override;
    void action_b() override;
    bool query4(double a, double b, double c, double d) override;
    QORPixmapServer* clone() const override;
    QORObject* item_at(int value) override;

    QORObject* source() const { return source_; }
    int frame() const { return frame_; }
    void set_frame(int frame) { frame_ = frame; }

private:
    // The source as a server; null (with a program error) when there is none
    // or it is not a server.
    QORPixmapServer* server(int line) const;

    QORObject* source_ = nullptr;
    // Set when the source was read fresh from a stream (not a back reference).
    std::shared_ptr<QORObject> owned_source_;
    int32_t frame_ = 0;
};

// The empty source, "Empty Image", with neutral answers at every frame.
class NullPixmapServer : public QORPixmapServer {
    QOR_DECLARE_CLASS(NullPixmapServer)
public:
    NullPixmapServer() = default;
    explicit NullPixmapServer(QORIStream& in) : QORPixmapServer(in) {}

    QORObject* copy() const override;

    int kind() const override { return 4; }
    QORRectangle extent() const override;
    QORString name() const override { return "Empty Image"; }
    bool test() override { return true; }
    void action_a() override {}
    void action_b() override {}
    bool query4(double, double, double, double) override { return false; }
    QORPixmapServer* clone() const override;
    QORObject* item_at(int value) override;
};
