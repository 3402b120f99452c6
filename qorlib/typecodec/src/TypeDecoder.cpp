#include "TypeDecoder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CodecSupport.h"
#include "OldClassNameTable.h"
#include "ProcessEnv.h"

namespace codec {
std::string task_name() { return cmdline_task_name().c_str(); }

void write_stderr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
}  // namespace codec

namespace {
// Stands in for a missing source, so that a decoder always has an error cell.
class NullSource : public ByteSource {
public:
    const char* name() const override { return nullptr; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    int read(char*, int) override { return 0; }

private:
    int error_ = 9995;
};

const OldClassNameTable& old_class_names() {
    // Built on first use and kept to the end of the process.
    static const OldClassNameTable* table = new OldClassNameTable();
    return *table;
}
}  // namespace

TypeDecoder::TypeDecoder(ByteSource* source) {
    if (source == nullptr) {
        null_source_ = std::make_unique<NullSource>();
        source = null_source_.get();
    }
    source_ = source;
    error_cell_ = source_->error_ref();
    back_refs_.push_back(nullptr);
}

TypeDecoder::~TypeDecoder() = default;

const char* TypeDecoder::name() const { return source_->name(); }

int TypeDecoder::copy_to(ByteSink& sink, int n) { return source_->copy_to(sink, n); }

int TypeDecoder::copy_char_to(ByteSink& sink) { return source_->copy_char_to(sink); }

QORObject* TypeDecoder::register_object(QORObject* ob) {
    // An object read in place outside any read_object call starts a table that
    // lasts as long as the decoder.
    table_active_ = true;
    if (back_refs_.push_back(ob)) {
        if (placing_ == 0) made_.made(ob, static_cast<int>(back_refs_.size()) - 1);
    } else {
        record_error(ENOMEM);
    }
    return ob;
}

bool TypeDecoder::RefTable::add_chunk() {
    try {
        chunks_.push_back(std::unique_ptr<QORObject*[]>(new QORObject*[kChunk]));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Inlined: built in a call and read back whole, the small scope stalls the
// loads of every read on stores that have not landed.
[[gnu::always_inline]] inline TypeDecoder::ReadScope TypeDecoder::begin_read() {
    ReadScope scope{!table_active_, registered_count(), ++nesting_ > kMaxNesting};
    table_active_ = true;
    if (scope.owns_table) made_.start();
    if (scope.too_deep && error() == 0) report_too_deep();
    return scope;
}

void TypeDecoder::report_too_deep() {
    codec::write_stderr(codec::task_name() + ": File nests objects more than " + std::to_string(kMaxNesting) +
                        " deep\n");
    record_error(9998);
}

[[gnu::always_inline]] inline QORObject* TypeDecoder::end_read(const ReadScope& scope, QORObject* result,
                                                                bool created) {
    --nesting_;
    // A nested record read well, the common case: nothing to undo or free.
    if (error() == 0 && !scope.owns_table) return result;
    return finish_read(scope, result, created);
}

QORObject* TypeDecoder::finish_read(const ReadScope& scope, QORObject* result, bool created) {
    if (error() != 0) {
        // No partial objects, at every level: the reader above receives null,
        // so it never holds half an object. Nor is anything this call made left
        // behind: what its objects did not own (the objects of a list that does
        // not own them, say) would have gone to a holder that now never gets
        // them. Earliest first, so that an owner goes before what it owns. The
        // table's entries for what this call read go too, so no later back
        // reference reaches freed memory.
        if (created) delete result;
        result = nullptr;
        for (size_t i = static_cast<size_t>(scope.registered_before) + 1; i < back_refs_.size(); ++i) {
            QORObject* left = back_refs_[i];
            back_refs_[i] = nullptr;
            if (left != nullptr && made_.alive(left, static_cast<int>(i))) delete left;
        }
    }
    if (scope.owns_table) {
        back_refs_.shrink_to(1);
        table_active_ = false;
        made_.stop();
    }
    return result;
}

QORObject* TypeDecoder::read_object(ClassDescriptor* requested) {
    if (error() != 0) {
        set_last_was_back_reference(false);
        return nullptr;
    }
    ClassDescriptor* r = root_descriptor_if_null(requested);
    ReadScope scope = begin_read();
    bool back_reference_read = false;
    QORObject* result = scope.too_deep ? nullptr : read_record(r, back_reference_read);
    result = end_read(scope, result, !back_reference_read);
    set_last_was_back_reference(back_reference_read && result != nullptr);
    return result;
}

QORObject* TypeDecoder::read_object_into(ClassDescriptor* d, void* storage, PlaceFunction place, bool& in_place) {
    in_place = false;
    // Only nested in a read: a top-level read owns the table and what it made.
    if (error() != 0 || !table_active_ || d == nullptr || !take_record_opening(d)) return read_object(d);
    ReadScope scope = begin_read();
    QORObject* result = nullptr;
    if (!scope.too_deep) {
        ++placing_;
        result = place(storage, *this);
        --placing_;
        if (error() == 0) finish_record();
    }
    // Nothing can reach what was built here by reference, and no clean-up
    // after an error may free it: the caller's storage holds it.
    for (size_t i = static_cast<size_t>(scope.registered_before) + 1; i < back_refs_.size(); ++i)
        back_refs_[i] = nullptr;
    if (result != nullptr && error() != 0) {
        result->~QORObject();
        result = nullptr;
    }
    in_place = result != nullptr;
    result = end_read(scope, result, false);
    set_last_was_back_reference(false);
    return result;
}

QORObject* TypeDecoder::back_reference(int n) const {
    // n + 1 in 64 bits: INT_MAX must not wrap round to a valid index.
    long long index = static_cast<long long>(n) + 1;
    if (index < 1 || index >= static_cast<long long>(back_refs_.size())) return nullptr;
    QORObject* ob = back_refs_[static_cast<size_t>(index)];
    // A reader may free what it read and did not keep: a later reference to
    // it finds no object rather than freed memory.
    if (ob != nullptr && made_.destroyed(ob, static_cast<int>(index))) return nullptr;
    return ob;
}

ClassDescriptor* TypeDecoder::root_descriptor_if_null(ClassDescriptor* r) {
    return r != nullptr ? r : QORObject::descriptor();
}

QORObject* TypeDecoder::accept_back_reference(QORObject* object, const ClassDescriptor* r) {
    if (derives_from(object->class_descriptor(), r)) {
        object->spare_hook();
        return object;
    }
    // A back reference must not hand over an object of another class.
    codec::write_stderr(codec::task_name() + ": File refers to an object of class, " + object->class_name() +
                        ", that is not a sub-class of requested class, " + r->name().c_str() + "\n");
    record_error(9998);
    return nullptr;
}

bool TypeDecoder::derives_from(const ClassDescriptor* d, const ClassDescriptor* r) {
    if (d == nullptr) return false;
    if (r == nullptr || d == r) return true;
    if (d->index() >= 0 && d->index() == r->index()) return true;
    return d->is_derived_from(r->name());
}

ClassDescriptor* TypeDecoder::lookup_class(const char* name) {
    ClassManager* registry = ClassManager::instance();
    if (registry == nullptr) return nullptr;
    QORString as_read(name);
    ClassDescriptor* d = registry->inq_descriptor(as_read);
    if (d == nullptr) {
        const char* current = old_class_names().current_name(name);
        if (current != nullptr && current != name) d = registry->inq_descriptor(QORString(current));
    }
    return d;
}
