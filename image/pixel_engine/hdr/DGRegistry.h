// The registries of the pixel engine: the pixel table (one pixel engine per
// type) and the operation table of operation engines by (variant, destination
// type, source type). Both are filled by the library's start-up function, in a
// fixed order, on first use; a later registration of a key replaces the earlier.
//
// Variants: 0 plain, 1 plain and preferred over 0, 2 filtered, 3 filtered and
// preferred over 2. An operation engine module adds a function that registers
// its engines (register_op_engine for each, in its fixed order) and a call to it
// in dg_start_up.
#pragma once
#include <vector>

class DGImage;
class DGOpEngine;

using DGEngineFactory = DGOpEngine* (*)(DGImage& source);

// Registration record of one operation engine.
class DGOpRegistration {
public:
    DGOpRegistration(DGEngineFactory factory, int destination_type, int source_type, int variant)
        : factory_(factory), destination_type_(destination_type), source_type_(source_type), variant_(variant) {}
    virtual DGEngineFactory factory() const { return factory_; }
    virtual int destination_type() const { return destination_type_; }
    virtual int source_type() const { return source_type_; }
    virtual int variant() const { return variant_; }
    virtual ~DGOpRegistration() = default;

private:
    DGEngineFactory factory_;
    int destination_type_;
    int source_type_;
    int variant_;
};

// Registration record of the pixel engine of one type.
class DGPixelEngineRegistration {
public:
    DGPixelEngineRegistration(DGEngineFactory factory, int type) : factory_(factory), type_(type) {}
    virtual DGEngineFactory factory() const { return factory_; }
    virtual int type() const { return type_; }
    virtual ~DGPixelEngineRegistration() = default;

private:
    DGEngineFactory factory_;
    int type_;
};

// Enter a registration (which must outlive the process's drawing). Returns the
// registration it replaced, or null. Keys outside the table are refused (null)
// with a program-error line.
const DGOpRegistration* register_op_engine(const DGOpRegistration& registration);
const DGPixelEngineRegistration* register_pixel_engine(const DGPixelEngineRegistration& registration);
// Clears the entry of the registration's key when it holds this registration.
void remove_op_engine(const DGOpRegistration& registration);

// Lookups; they run the start-up function first. Null for an empty entry or a
// key outside the table.
const DGOpRegistration* dg_op_registration(int variant, int destination_type, int source_type);
const DGPixelEngineRegistration* dg_pixel_engine_registration(int type);
// The operation engine registrations the start-up made, in order.
std::vector<const DGOpRegistration*> dg_start_up_registrations();

// The image library's start-up: registers the pixel engines of the 26 types and
// the operation engines in their fixed order, and builds the dither table.
// Run once, on the first lookup; the registration functions it calls must not
// look anything up.
void dg_start_up();
// The pixel engines of the 26 types, in type order.
void dg_register_pixel_engines();

// While an instance lives, the current thread finds no operation engines, so
// every operation takes its generic path (the reference every engine is
// compared with).
class DGOpEngineBypass {
public:
    DGOpEngineBypass();
    ~DGOpEngineBypass();
    DGOpEngineBypass(const DGOpEngineBypass&) = delete;
    DGOpEngineBypass& operator=(const DGOpEngineBypass&) = delete;

private:
    bool previous_;
};
bool dg_op_engines_bypassed();
