/*
 * Holds the single float that sets a modifier's strength, storing it in the stream straight after
 * the base part and reading it back in that order. Changes go through a range check first, and the
 * identity and equality tests work from the stored value.
 */
#include "ParameterizedPixMod.h"

#include <cmath>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(ParameterizedPixMod, "PixMod", 64)

ParameterizedPixMod::ParameterizedPixMod(QORIStream& in) : PixMod(in) {
    float x = 0.0f;
    in >> x;
    if (in.error() != 0) return;
    // The widest range any modifier accepts; beyond it the value means nothing.
    if (!(x >= -1.0f && x <= 1.0f)) {
        // NaN ends up here too, because the range test is written as a negation.
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    parameter_ = x;
}

ParameterizedPixMod::~ParameterizedPixMod() = default;

void ParameterizedPixMod::storer(QOROStream& out) const {
    PixMod::storer(out);
    out << parameter_;
}

ParameterizedPixMod* ParameterizedPixMod::copy() const { return new (std::nothrow) ParameterizedPixMod(*this); }

int ParameterizedPixMod::inq_kind() const { return kParameterized; }

// With the tolerance of 0.003, a parameter of 0.002 or -0.002 counts as no change while 0.01 does
// not.
bool ParameterizedPixMod::inq_identity() const { return std::fabs(static_cast<double>(parameter_)) < inq_tolerance(); }

bool ParameterizedPixMod::inq_equal(const PixMod& other) const {
    if (!PixMod::inq_equal(other)) return false;
    auto* o = dynamic_cast<const ParameterizedPixMod*>(&other);
    // The parameters are compared exactly, without the tolerance: 0.001 and 0.002 are both
    // identities yet not equal.
    return o != nullptr && parameter_ == o->parameter_ && inq_allows_negative() == o->inq_allows_negative();
}

void ParameterizedPixMod::set_parameter(float x) {
    // A value out of range, or NaN, leaves the previous parameter in place.
    if (inq_valid_parameter(x)) parameter_ = x;
}

float ParameterizedPixMod::inq_parameter() const { return parameter_; }

double ParameterizedPixMod::inq_tolerance() const { return 0.003; }

bool ParameterizedPixMod::inq_valid_parameter(float x) const {
    return x <= 1.0f && (inq_allows_negative() ? x >= -1.0f : x >= 0.0f);
}

bool ParameterizedPixMod::inq_allows_negative() const { return true; }
