// Typed data that flows along the wires of the scene graph: the abstract base
// CData, the record of one registered data type and the lookups by type number.
#pragma once
#include <mutex>
#include <vector>

#include "QORObject.h"
#include "QORString.h"

class OpInput;
class ProgressMonitor;
class DAGChannelParticipant;
struct IntBuffer;

// Data-type numbers of the registered types, and the channel codes that take
// their type from the node.
enum : int {
    kDataVariableA = 1,
    kDataVariableB = 2,
    kDataImage = 100,
    kDataDrawing = 101,
    kDataVector = 102,
    kDataMultiPlane = 103,
    kDataBacklight = 104,
};

class CData;
using CDataFactory = CData* (*)();

// One per data type, made on the first request for the type and never destroyed.
class CDataTypeInfo : public QORObject {
public:
    // Joins the process-wide list of data types and the generic-op registry.
    CDataTypeInfo(const char* class_name, const char* display_name, int number, CDataFactory factory,
                  bool several_connections, bool spread_wire_ends, bool flag_c = false);
    CDataTypeInfo(const CDataTypeInfo&) = delete;
    CDataTypeInfo& operator=(const CDataTypeInfo&) = delete;

    const char* type_class_name() const { return class_name_; }
    const char* display_name() const { return display_name_; }
    int number() const { return number_; }
    CDataFactory factory() const { return factory_; }
    // Flag A: an input of this type accepts a second connection.
    bool several_connections() const { return flag_a_; }
    // Flag B: wires ending on one input of this type are spread along it.
    bool spreads_wire_ends() const { return flag_b_; }
    // Flag C: the third flag of a type's registration, kept as registered
    // (set for drawing-like data); nothing in the registry reads it yet.
    bool flag_c() const { return flag_c_; }

    // The accepted types in order of registration (the zero-terminated array's
    // entries); empty when none.
    std::vector<int> accepted_types() const;
    bool accepts(int type) const;
    void append_accepted_type(int type);
    // A new type-check participant for "type_checker", else null.
    DAGChannelParticipant* type_participant(const QORString& pass_name) const;
    // The same answer without a record: the participant does not depend on it.
    static DAGChannelParticipant* participant_for(const QORString& pass_name);

protected:
    // The lists of data types keep every record: none is ever destroyed.
    ~CDataTypeInfo() override;

private:
    const char* class_name_;
    const char* display_name_;
    int number_;
    CDataFactory factory_;
    bool flag_a_;
    bool flag_b_;
    bool flag_c_;
    mutable std::mutex accepted_lock_;
    int* accepted_ = nullptr;  // zero-terminated; null until the first pair
};

// The first registered record with the number, or null.
CDataTypeInfo* find_data_type(int number);
// New, empty data of the type (the caller owns it), or null without a record.
CData* create_data(int number);
// Every registered record, in registration order.
std::vector<CDataTypeInfo*> data_types();

// The position of a class name in the process-wide type-id list; a name asked
// for twice is reported and keeps its first position.
int cdata_type_id(const char* class_name);

class CData : public QORObject {
public:
    CData() = default;
    CData(const CData&) = default;
    CData& operator=(const CData&) = default;
    ~CData() override;

    virtual CDataTypeInfo* type_info() const = 0;
    virtual int type() const = 0;
    // Source positions in the order sources are combined: last to first.
    virtual IntBuffer* input_order(OpInput& input) const;
    virtual void merge_requests(OpInput& input, ProgressMonitor* progress, const IntBuffer& order);
    // Widens this object's request by one source's request.
    virtual void merge_request_from(CData& source, ProgressMonitor* progress);
    virtual void init_merged(OpInput& input, ProgressMonitor* progress);
    virtual void generate_merged_in_order(OpInput& input, ProgressMonitor* progress, const IntBuffer& order);
    // Adds one source's result to this object's result.
    virtual void merge_result_from(CData& source, ProgressMonitor* progress);
    virtual void generate_merged(OpInput& input, ProgressMonitor* progress);
    // Takes over the other object's request (frame, area, placement).
    virtual void copy_request_from(const CData& other);
    // Writes this object's result description (extent, placement) into the other.
    virtual void copy_description_to(CData& other) const;
    // Hands this object's generated result to the other.
    virtual void pass_result_to(CData& other, ProgressMonitor* progress);
    virtual void reset_request();
    virtual void release_result();
    virtual int frame() const = 0;
    virtual void clear();

    bool flag() const { return flag_; }
    void set_flag(bool f) { flag_ = f; }
    int producer_serial() const { return producer_serial_; }
    void set_producer_serial(int s) { producer_serial_ = s; }

private:
    bool flag_ = false;
    int producer_serial_ = -1;
};
