/*
 * Keeps two lock-guarded tables of registration pointers, one for operation engines by variant,
 * destination and source type, the other for pixel engines by type. Lookups first run dg_start_up
 * once through ensure_started, then read under a shared lock; registrations and removals take the
 * lock exclusively. The tables own nothing, so a registration must outlive its entry. A separate
 * per-thread flag records whether operation engines are bypassed; the lookups here do not consult
 * it.
 */
#include "DGRegistry.h"

#include <mutex>
#include <shared_mutex>

#include "DGTypes.h"
#include "ProgramError.h"

namespace {

constexpr const char* kSource = "image/pixel_engine/src/DGRegistry";
constexpr int kVariants = 4;

struct Tables {
    std::shared_mutex lock;
    bool ops_allocated = false;
    bool pixels_allocated = false;
    const DGOpRegistration* ops[kVariants * DG_REGISTRY_TYPES * DG_REGISTRY_TYPES] = {};
    const DGPixelEngineRegistration* pixels[DG_REGISTRY_TYPES] = {};
    std::vector<const DGOpRegistration*> log;
};

Tables& tables() {
    static Tables t;
    return t;
}

// Flattens the key into one index, or gives -1 when a part is out of range. With N for
// DG_REGISTRY_TYPES, variant 1, destination DG_FIRST_TYPE + 2 and source DG_FIRST_TYPE + 3 give (N
// + 2) * N + 3.
int op_index(int variant, int destination_type, int source_type) {
    if (variant < 0 || variant >= kVariants || !dg_type_in_registry(destination_type) ||
        !dg_type_in_registry(source_type))
        return -1;
    return (variant * DG_REGISTRY_TYPES + (destination_type - DG_FIRST_TYPE)) * DG_REGISTRY_TYPES +
           (source_type - DG_FIRST_TYPE);
}

// Set only on the thread running dg_start_up, so that its registrations skip ensure_started
// instead of re-entering the static's initialiser; other threads still wait there until start-up
// ends.
thread_local bool starting = false;
thread_local bool bypassed = false;

void ensure_started() {
    // The lookups come here unconditionally, so code run by dg_start_up must not look up an
    // engine: that would re-enter this initialiser on the same thread.
    static const bool started = [] {
        starting = true;
        dg_start_up();
        starting = false;
        return true;
    }();
    (void)started;
}

}  // namespace

const DGOpRegistration* register_op_engine(const DGOpRegistration& registration) {
    // The built-in engines go in first, so that a later registration (a plug-in's)
    // replaces them rather than being replaced by them on the first lookup.
    if (!starting) ensure_started();
    const int index = op_index(registration.variant(), registration.destination_type(), registration.source_type());
    if (index < 0) {
        program_error_stream(kSource, __LINE__) << "operation engine key out of range: variant "
                                                << registration.variant() << ", destination "
                                                << registration.destination_type() << ", source "
                                                << registration.source_type() << "\n";
        return nullptr;
    }
    Tables& t = tables();
    std::unique_lock guard(t.lock);
    t.ops_allocated = true;
    const DGOpRegistration* previous = t.ops[index];
    t.ops[index] = &registration;
    // The log holds start-up registrations in order, including ones replaced later.
    if (starting) t.log.push_back(&registration);
    return previous;
}

// Unlike register_op_engine, this does not run start-up first.
const DGPixelEngineRegistration* register_pixel_engine(const DGPixelEngineRegistration& registration) {
    if (!dg_type_in_registry(registration.type())) {
        program_error_stream(kSource, __LINE__) << "pixel engine type out of range: " << registration.type()
                                                << "\n";
        return nullptr;
    }
    Tables& t = tables();
    std::unique_lock guard(t.lock);
    t.pixels_allocated = true;
    const DGPixelEngineRegistration* previous = t.pixels[registration.type() - DG_FIRST_TYPE];
    t.pixels[registration.type() - DG_FIRST_TYPE] = &registration;
    return previous;
}

void remove_op_engine(const DGOpRegistration& registration) {
    const int index = op_index(registration.variant(), registration.destination_type(), registration.source_type());
    if (index < 0) return;
    Tables& t = tables();
    std::unique_lock guard(t.lock);
    // Clears the slot only while this registration still holds it; the one it had replaced is not
    // brought back.
    if (t.ops[index] == &registration) t.ops[index] = nullptr;
}

const DGOpRegistration* dg_op_registration(int variant, int destination_type, int source_type) {
    ensure_started();
    const int index = op_index(variant, destination_type, source_type);
    if (index < 0) return nullptr;
    Tables& t = tables();
    std::shared_lock guard(t.lock);
    return t.ops_allocated ? t.ops[index] : nullptr;
}

const DGPixelEngineRegistration* dg_pixel_engine_registration(int type) {
    ensure_started();
    if (!dg_type_in_registry(type)) return nullptr;
    Tables& t = tables();
    std::shared_lock guard(t.lock);
    return t.pixels_allocated ? t.pixels[type - DG_FIRST_TYPE] : nullptr;
}

std::vector<const DGOpRegistration*> dg_start_up_registrations() {
    ensure_started();
    Tables& t = tables();
    std::shared_lock guard(t.lock);
    return t.log;
}

// Keeping the old value lets bypasses nest on a thread: the flag clears only when the outermost
// one ends.
DGOpEngineBypass::DGOpEngineBypass() : previous_(bypassed) { bypassed = true; }
DGOpEngineBypass::~DGOpEngineBypass() { bypassed = previous_; }
bool dg_op_engines_bypassed() { return bypassed; }
