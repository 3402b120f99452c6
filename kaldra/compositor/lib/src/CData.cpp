/*
 * Keeps the process-wide register of data types and gives data objects their default behaviour.
 * Constructing a CDataTypeInfo puts it on the list and then hands it to the generic operation
 * registry; after that it can be found by number, and create_data() makes an object of the type
 * through its factory. The type list and the list of class names have a lock each. Of the CData
 * defaults, the merge operations report a program error and return, while the copy, pass and
 * release ones do nothing.
 */
#include "CData.h"

#include <mutex>

#include "CNodeGenericOp.h"
#include "CNodeOp.h"
#include "IntBuffer.h"
#include "ProgramError.h"
#include "QORLinkedList.h"
#include "TypeCheck.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/CData";
constexpr const char* kTypeIdSource = "kaldra/compositor/lib/src/typeid";

void unimplemented(int line) { program_error_stream(kSource, line) << "Program error.\n"; }

// The process-wide list of data types, in registration order. The evaluation
// looks types up from the job worker too.
struct DataTypeList {
    std::mutex lock;
    std::vector<CDataTypeInfo*> records;
};
// Made on first use and not deleted, so types built as static objects in other files can register
// at any point of start-up, and lookups still work while statics are being destroyed.
DataTypeList& data_type_list() {
    static DataTypeList* list = new DataTypeList;
    return *list;
}

struct TypeIdList {
    std::mutex lock;
    std::vector<QORString> names;
};
TypeIdList& type_id_list() {
    static TypeIdList* list = new TypeIdList;
    return *list;
}
}  // namespace

CDataTypeInfo::CDataTypeInfo(const char* class_name, const char* display_name, int number,
                             CDataFactory factory, bool several_connections, bool spread_wire_ends, bool flag_c)
    : class_name_(class_name),
      display_name_(display_name),
      number_(number),
      factory_(factory),
      flag_a_(several_connections),
      flag_b_(spread_wire_ends),
      flag_c_(flag_c) {
    {
        DataTypeList& list = data_type_list();
        // This lock ends with the block, before the registry is called: std::mutex is not
        // recursive, so a type lookup made from there under the lock could deadlock.
        std::lock_guard<std::mutex> g(list.lock);
        list.records.push_back(this);
    }
    CNodeGenericOpRegistry::instance().add_data_type(this);
}

CDataTypeInfo::~CDataTypeInfo() { delete[] accepted_; }

std::vector<int> CDataTypeInfo::accepted_types() const {
    std::lock_guard<std::mutex> g(accepted_lock_);
    std::vector<int> out;
    // accepted_ is null or an array ended by 0, so 0 can never be a listed type.
    for (const int* p = accepted_; p != nullptr && *p != 0; ++p) out.push_back(*p);
    return out;
}

bool CDataTypeInfo::accepts(int type) const {
    std::lock_guard<std::mutex> g(accepted_lock_);
    for (const int* p = accepted_; p != nullptr && *p != 0; ++p) {
        if (*p == type) return true;
    }
    return false;
}

// Copies the list into a longer array and swaps it in under the lock. With 3, 5, 0 stored and 7
// added, k is 2, four ints are allocated and the result is 3, 5, 7, 0. Duplicates are kept. The
// type must not be 0, as that would end the list early.
void CDataTypeInfo::append_accepted_type(int type) {
    std::lock_guard<std::mutex> g(accepted_lock_);
    int k = 0;
    while (accepted_ != nullptr && accepted_[k] != 0) ++k;
    int* grown = new int[static_cast<size_t>(k) + 2];
    for (int i = 0; i < k; ++i) grown[i] = accepted_[i];
    grown[k] = type;
    grown[k + 1] = 0;
    delete[] accepted_;
    accepted_ = grown;
}

DAGChannelParticipant* CDataTypeInfo::type_participant(const QORString& pass_name) const {
    return participant_for(pass_name);
}

DAGChannelParticipant* CDataTypeInfo::participant_for(const QORString& pass_name) {
    if (pass_name == "type_checker") return new TypeCheckChannelParticipant;
    return nullptr;
}

CDataTypeInfo* find_data_type(int number) {
    DataTypeList& list = data_type_list();
    std::lock_guard<std::mutex> g(list.lock);
    for (CDataTypeInfo* r : list.records) {
        // If two records share a number, the one registered first is returned.
        if (r->number() == number) return r;
    }
    return nullptr;
}

// Returns null for an unknown number and for a type registered without a factory.
CData* create_data(int number) {
    CDataTypeInfo* r = find_data_type(number);
    if (r == nullptr || r->factory() == nullptr) return nullptr;
    return r->factory()();
}

std::vector<CDataTypeInfo*> data_types() {
    DataTypeList& list = data_type_list();
    std::lock_guard<std::mutex> g(list.lock);
    return list.records;
}

// A name's id is its index in registration order, from 0. Registering the first name again prints
// the warning and returns 0 instead of adding an entry, so a name keeps one id.
int cdata_type_id(const char* class_name) {
    TypeIdList& list = type_id_list();
    std::lock_guard<std::mutex> g(list.lock);
    const QORString name(class_name);
    for (size_t i = 0; i < list.names.size(); ++i) {
        if (list.names[i] == name) {
            program_error_stream(kTypeIdSource, 52)
                << "Warning: cdata type '" << name.c_str() << "'already registered.\n";
            return static_cast<int>(i);
        }
    }
    list.names.push_back(name);
    return static_cast<int>(list.names.size() - 1);
}

// CData

CData::~CData() = default;

IntBuffer* CData::input_order(OpInput& input) const {
    auto* order = new IntBuffer;
    // Last input first: three inputs give 2, 1, 0.
    for (int i = input.count() - 1; i >= 0; --i) order->append(i);
    return order;
}

void CData::merge_requests(OpInput&, ProgressMonitor*, const IntBuffer&) { unimplemented(172); }
void CData::merge_request_from(CData&, ProgressMonitor*) { unimplemented(131); }
void CData::init_merged(OpInput&, ProgressMonitor*) { unimplemented(92); }
void CData::generate_merged_in_order(OpInput&, ProgressMonitor*, const IntBuffer&) { unimplemented(188); }
void CData::merge_result_from(CData&, ProgressMonitor*) { unimplemented(144); }
void CData::generate_merged(OpInput&, ProgressMonitor*) { unimplemented(105); }
void CData::copy_request_from(const CData&) {}
void CData::copy_description_to(CData&) const {}
void CData::pass_result_to(CData&, ProgressMonitor*) {}
void CData::reset_request() {}
void CData::release_result() {}

void CData::clear() {
    reset_request();
    release_result();
}
