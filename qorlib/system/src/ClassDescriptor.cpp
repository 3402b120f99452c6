/*
 * Describes a class by its name, base name and version, and creates its objects from a stream
 * through a read function. Descriptors refer to their base by name only, so questions about
 * ancestry go through the ClassManager registry. If the read function is still missing when an
 * object is to be read, the class's library may be loaded first, unless a NoLibraryLoads object on
 * the same thread forbids it.
 */
#include "QORClass.h"
#include "NoLibraryLoads.h"

#if __has_include("QORDLL.h")
#include "QORDLL.h"
#define QOR_HAVE_DLL_RECORD 1
#endif

namespace {
constexpr const char* kSource = "\\qorlib\\system\\src\\ClassDescriptor";
constexpr int kLowestVersion = 55;
}  // namespace

QOR_DEFINE_CLASS(ClassDescriptor, "QORObject", 104)

ClassDescriptor::ClassDescriptor(const char* name, const char* base_name, QORReadFunction read_fn,
                                 int version, ClassManager* registry)
    : name_(name),
      base_name_(base_name),
      version_(version >= kLowestVersion ? version : kLowestVersion),
      read_fn_(read_fn) {
    // Comes last because add reads the name, base name and version, which must be set by then.
    if (registry != nullptr) registry->add(this);
}

ClassDescriptor::ClassDescriptor(QORIStream& in) : QORObject(in), version_(0) {
    read_string(in, name_);
    read_string(in, base_name_);
    // Streams from version 104 on carry the class version; for an older one version_ keeps the 0
    // from the initialiser.
    if (in.version() >= 104) {
        in >> version_;
    } else {
        program_error_stream(kSource, 79)
            << "Old ClassDescriptor: " << name_.c_str() << ", DLL needs updating.\n";
    }
}

ClassDescriptor::~ClassDescriptor() = default;

void ClassDescriptor::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, name_);
    store_string(out, base_name_);
    out << version_;
}

void ClassDescriptor::on_registered() {}

void ClassDescriptor::set_read_function(ClassDescriptor* other) {
    if (read_fn_ != nullptr) {
        program_error_stream(kSource, 144)
            << "Attempted to set the read function for ClassDescriptor that already has one '"
            << name_.c_str() << "'.\n";
        return;
    }
    if (other != nullptr) read_fn_ = other->read_fn_;
}

// A class counts as derived from itself. Without a registry only its own name can be tested.
bool ClassDescriptor::is_derived_from(const QORString& name) const {
    ClassManager* registry = ClassManager::instance();
    // A base chain that loops back on itself must not hang the walk: no chain is
    // longer than the number of registered classes.
    int steps_left = registry != nullptr ? registry->count() + 1 : 1;
    for (const ClassDescriptor* d = this; d != nullptr && steps_left-- > 0;) {
        if (d->name_ == name) return true;
        if (registry == nullptr) return false;
        d = registry->inq_descriptor(d->base_name_);
    }
    return false;
}

namespace {
// A counter and not a flag, so nested NoLibraryLoads objects work: loading is allowed again only
// when the outermost one on this thread is gone.
thread_local int no_library_loads = 0;
}

NoLibraryLoads::NoLibraryLoads() { ++no_library_loads; }
NoLibraryLoads::~NoLibraryLoads() { --no_library_loads; }
bool NoLibraryLoads::active() { return no_library_loads > 0; }

QORObject* ClassDescriptor::read_object(QORIStream& in) {
    // read_fn_ is tested again after this, since loading the library can supply it. If it is still
    // null, the stream gets an error unless it already holds one, and the caller gets null.
    if (read_fn_ == nullptr && !NoLibraryLoads::active()) load_dll();
    if (read_fn_ != nullptr) return read_fn_(in);
    in.set_error_if_none(STREAM_DLL_LOAD_ERROR);
    program_error_stream(kSource, 202)
        << "Can not read class (null function) '" << name_.c_str() << "'.\n";
    return nullptr;
}

void ClassDescriptor::load_dll() {
#ifdef QOR_HAVE_DLL_RECORD
    if (dll_ != nullptr) dll_->load();
#endif
}
