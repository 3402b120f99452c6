#include "TypeEncoder.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ObjectNumberingTable.h"
#include "ResourceArbitrator.h"

namespace {
// The process's standard streams print objects; they keep no numbering.
bool is_standard_stream_name(const char* name) {
    return name != nullptr &&
           (std::strcmp(name, "cin") == 0 || std::strcmp(name, "cout") == 0 ||
            std::strcmp(name, "cerr") == 0);
}

// Stands in for a missing sink, so that an encoder always has an error cell.
class NullSink : public ByteSink {
public:
    NullSink() { error_ = 9995; }
};
}  // namespace

TypeEncoder::TypeEncoder(ByteSink* sink) {
    if (sink == nullptr) {
        null_sink_ = std::make_unique<NullSink>();
        sink = null_sink_.get();
    }
    sink_ = sink;
    error_cell_ = sink_->error_ref();
    if (!is_standard_stream_name(sink_->name())) {
        token_ = ObjectNumberingTable::pool().acquire(true);
        if (token_ != nullptr) table_ = static_cast<ObjectNumberingTable*>(token_->resource());
        if (table_ == nullptr) record_error(ENOMEM);
    }
    ClassManager* registry = ClassManager::instance();
    int classes = registry != nullptr ? registry->count() : 0;
    try {
        version_noted_.assign(static_cast<size_t>(classes), 0);
        name_written_.assign(static_cast<size_t>(classes), 0);
    } catch (const std::bad_alloc&) {
        record_error(ENOMEM);
    }
}

TypeEncoder::~TypeEncoder() {
    if (token_ != nullptr) {
        // A table given back in use would number the next stream's objects wrongly.
        if (table_ != nullptr) table_->clear();
        ObjectNumberingTable::pool().release(token_);
    }
}

const char* TypeEncoder::name() const { return sink_->name(); }

int TypeEncoder::copy_from(ByteSource& source, int n) { return sink_->copy_from(source, n); }

int TypeEncoder::copy_char_from(ByteSource& source) { return sink_->copy_char_from(source); }

void TypeEncoder::note_version(int v) {
    if (v > highest_version_) highest_version_ = v;
}

bool TypeEncoder::mark_outside(std::vector<unsigned char>& flags, int index) {
    if (index < 0) return true;  // a class outside the registry: never remembered
    // A class registered after the stream began (a plug-in loaded meanwhile).
    try {
        flags.resize(static_cast<size_t>(index) + 1, 0);
    } catch (const std::bad_alloc&) {
        return true;
    }
    flags[static_cast<size_t>(index)] = 1;
    return true;
}

bool TypeEncoder::first_name_of_class(int index) { return mark(name_written_, index); }

void TypeEncoder::note_class(const ClassDescriptor* d) {
    if (mark(version_noted_, d->index())) note_version(d->version());
}

bool TypeEncoder::enter_object(const QORObject* ob, int& existing) {
    existing = -1;
    if (table_ == nullptr) return true;
    bool found = false;
    const int number = table_->find_or_enter(ob, found);
    if (found) {
        existing = number;
        return false;
    }
    if (number < 0) record_error(ENOMEM);
    return true;
}

void TypeEncoder::leave_object() {
    if (--depth_ == 0 && table_ != nullptr) table_->clear();
}

QOROStream& TypeEncoder::operator<<(const QORObject* ob) {
    ClassDescriptor* d = ob != nullptr ? ob->class_descriptor() : nullptr;
    if (d == nullptr) {
        write_null_reference();
        return *this;
    }
    int existing = -1;
    if (!enter_object(ob, existing)) {
        write_back_reference(existing);
        return *this;
    }
    ++depth_;
    begin_record(*d);
    note_class(d);
    ob->storer(*this);
    end_record();
    leave_object();
    return *this;
}

void TypeEncoder::store(const QORObject& ob) {
    ++depth_;
    // The object takes a number, as the reader's read constructor registers it,
    // but leaves the table again: a later pointer to it writes a full record.
    bool numbered = false;
    int number = -1;
    if (table_ != nullptr) {
        number = table_->enter(&ob);
        numbered = number >= 0;
        if (!numbered) record_error(ENOMEM);
    }
    if (ClassDescriptor* d = ob.class_descriptor()) note_class(d);
    ob.storer(*this);
    if (numbered) table_->remove(&ob, number);
    leave_object();
}
