// The base of engines that would work out a sound's phoneme breakdown. It is
// registered so that it can be created by name and streamed, yet answers "no
// result" to every request: breakdowns come from the tracks' phoneme files.
#pragma once
#include "ClassDescriptor.h"
#include "QORObject.h"
#include "QORString.h"

class PhoneticBreakdownEngine : public QORObject {
    QOR_DECLARE_CLASS(PhoneticBreakdownEngine)
public:
    static constexpr int kVersion = 55;

    PhoneticBreakdownEngine() = default;
    explicit PhoneticBreakdownEngine(QORIStream& in) : QORObject(in) {}

    // A derived engine takes these slots; the base has nothing to offer.
    virtual bool is_available() { return false; }
    virtual bool open_sound(QORString /*path*/) { return false; }
    virtual bool start_breakdown() { return false; }
    virtual bool breakdown_range(double /*from*/, double /*to*/) { return false; }
    virtual bool has_result() { return false; }
    virtual void cancel() {}
    virtual void close() {}
};

// The class descriptor of breakdown engines, with one engine-owned int that
// is never stored (reading sets it back to 0).
class PhoneticBreakdownEngineDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(PhoneticBreakdownEngineDescriptor)
public:
    explicit PhoneticBreakdownEngineDescriptor(QORIStream& in) : ClassDescriptor(in) {}
    PhoneticBreakdownEngineDescriptor(const PhoneticBreakdownEngineDescriptor& other) = default;

    QORObject* copy() const override;
    int engine_data() const { return engine_data_; }
    void set_engine_data(int v) { engine_data_ = v; }

private:
    int engine_data_ = 0;
};
