#include "StructuralNodeLibrary.h"

#include <atomic>
#include <mutex>

#include "CNodeGroup.h"
#include "CNodeNullTransform.h"
#include "CNodeUniversalMacro.h"
#include "CNodeUniversalTransmitter.h"
#include "ClassManager.h"

// The on/off node's library may not be linked; it is then skipped.
[[gnu::weak]] void on_off_nodes_start_up();

namespace {
// Every structural channel carries whatever flows into it.
constexpr int kAnyType = 1;

template <class T>
void add_type(ClassRegistrar& registrar, const char* name, int version, const char* menu_name, bool hidden,
              int inputs, int outputs, const char* base = "DWNode") {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu_name, 0,
                                                 hidden, inputs, outputs, kAnyType, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}
}  // namespace

StructuralNodeLibrary::StructuralNodeLibrary() : registrar_(new (std::nothrow) ClassRegistrar) {
    if (registrar_ == nullptr) return;
    ClassRegistrar& r = *registrar_;
    add_type<CNodeNullTransform>(r, "CNodeNullTransform", 118, "Null", false, 1, 1);
    add_type<CNodeNullJoint>(r, "CNodeNullJoint", 118, "~Joint", false, 1, 1, "CNodeNullTransform");
    add_type<CNodeGroup>(r, "CNodeGroup", -1, "Group", false, 1, 1);
    add_type<CNodeUniversalMacro>(r, "CNodeUniversalMacro", -1, "Macro", true, 0, 0);
    add_type<CNodeUniversalTransmitter>(r, "CNodeUniversalTransmitter", -1, "Transmit", false, 1, 1);
    add_type<CNodeUniversalReceiver>(r, "CNodeUniversalReceiver", -1, "Receive", false, 1, 1);
    r.register_all();
    if (on_off_nodes_start_up != nullptr) on_off_nodes_start_up();
}

StructuralNodeLibrary::~StructuralNodeLibrary() { delete registrar_; }

namespace {
std::recursive_mutex& start_up_lock() {
    static std::recursive_mutex lock;
    return lock;
}
std::atomic<bool> g_started{false};
bool g_starting = false;  // guarded by start_up_lock
}  // namespace

void structural_nodes_start_up() {
    if (g_started.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> guard(start_up_lock());
    // A query reaching back here from inside the start-up sees what is built so far.
    if (g_started.load(std::memory_order_relaxed) || g_starting) return;
    g_starting = true;
    // Kept for the process: its descriptors are the registered ones.
    static StructuralNodeLibrary library;
    g_started.store(true, std::memory_order_release);
}
