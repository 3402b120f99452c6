// The process-wide record beside a node drag: named byte fields that the drag
// source fills before the drag starts and the drop reads when it arrives, and
// the serial of the latest drag, which a drop's token must carry.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "QORString.h"

// One named field: a copy of the bytes it was given, without a terminator.
class DragRecordField {
public:
    DragRecordField(const QORString& name, const unsigned char* data, int length);
    const QORString& name() const { return name_; }
    const unsigned char* data() const { return data_.data(); }
    int length() const { return static_cast<int>(data_.size()); }

private:
    QORString name_;
    std::vector<unsigned char> data_;
};

class DragRecord {
public:
    // The names of the fields the program writes.
    static constexpr const char* kSourceType = "SourceType";
    static constexpr const char* kNodeGraph = "NodeGraph";
    static constexpr const char* kNodeType = "NodeType";
    static constexpr const char* kNodeLabel = "NodeLabel";
    static constexpr const char* kWorldName = "WorldName";

    // The process's record, made empty on first use.
    static DragRecord& instance();

    void clear();
    // Clears the record for a new drag and gives that drag its serial.
    std::uint64_t begin_drag();
    // The serial of the latest drag; 0 before the first.
    std::uint64_t drag_serial() const { return serial_; }

    int field_count() const { return static_cast<int>(fields_.size()); }
    // Replaces a field of that name (the new one goes last) or adds one;
    // false for a negative length or missing bytes.
    bool set_field(const QORString& name, const void* data, int length);
    // The field's own bytes and length; false when the name is absent.
    bool get_field(const QORString& name, const unsigned char*& data, int& length) const;
    const DragRecordField* find_field(const QORString& name) const;
    // The fields in the order they were set; null past the end.
    const DragRecordField* field_at(int index) const;

private:
    std::vector<std::unique_ptr<DragRecordField>> fields_;
    std::uint64_t serial_ = 0;
};
