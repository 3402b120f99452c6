/*
 * Keeps the current drag's fields as named byte copies in the order they were set. begin_drag
 * empties the list and gives the next serial, set_field then fills it, and the drop side looks
 * fields up by name or index.
 */
#include "DragRecord.h"


DragRecordField::DragRecordField(const QORString& name, const unsigned char* data, int length)
    : name_(name), data_(data, data + length) {}

DragRecord& DragRecord::instance() {
    static DragRecord record;
    return record;
}

void DragRecord::clear() { fields_.clear(); }

std::uint64_t DragRecord::begin_drag() {
    clear();
    return ++serial_;
}

bool DragRecord::set_field(const QORString& name, const void* data, int length) {
    if (length < 0 || (length > 0 && data == nullptr)) return false;
    // The old field of this name is dropped first, so a name occurs once at most and a replaced
    // field moves to the end.
    std::erase_if(fields_, [&name](const auto& f) { return f->name() == name; });
    static const unsigned char kNone = 0;
    const auto* bytes = length > 0 ? static_cast<const unsigned char*>(data) : &kNone;
    fields_.push_back(std::make_unique<DragRecordField>(name, bytes, length));
    return true;
}

bool DragRecord::get_field(const QORString& name, const unsigned char*& data, int& length) const {
    const DragRecordField* f = find_field(name);
    if (!f) return false;
    // Borrowed from the field: replacing this name or clearing the record destroys it.
    data = f->data();
    length = f->length();
    return true;
}

const DragRecordField* DragRecord::find_field(const QORString& name) const {
    for (const auto& f : fields_)
        if (f->name() == name) return f.get();
    return nullptr;
}

const DragRecordField* DragRecord::field_at(int index) const {
    if (index < 0 || index >= field_count()) return nullptr;
    return fields_[static_cast<std::size_t>(index)].get();
}
