// Registry record of one class: its name, base-class name, index, stream version,
// read function and the plug-in DLL record that provides it.
#pragma once
#include "QORObject.h"
#include "QORString.h"

// A forward declaration is enough, since this header only holds and passes pointers to it.
class QORDLL;

class ClassDescriptor : public QORObject {
    QOR_DECLARE_CLASS(ClassDescriptor)
public:
    ClassDescriptor(const char* name, const char* base_name, QORReadFunction read_fn,
                    int version, ClassManager* registry);
    explicit ClassDescriptor(QORIStream& in);
    ~ClassDescriptor() override;

    void storer(QOROStream& out) const override;

    virtual void on_registered();
    virtual void set_read_function(ClassDescriptor* other);
    virtual int descriptor_kind() const { return 524; }

    bool is_derived_from(const QORString& name) const;
    QORObject* read_object(QORIStream& in);
    void load_dll();

    // The reference points into this record, so copy the name if it must outlive the descriptor.
    const QORString& name() const { return name_; }
    const QORString& base_name() const { return base_name_; }
    int index() const { return index_; }
    // Stores the number only; the registry's array is not reordered, so the caller must keep the
    // two in step.
    void set_index(int i) { index_ = i; }
    int version() const { return version_; }
    // Changes this record alone; descriptors of derived classes keep their versions.
    void set_version(int v) { version_ = v; }
    // Does not load the plug-in; the field defaults to null, so check before calling.
    QORReadFunction read_fn() const { return read_fn_; }
    QORDLL* dll() const { return dll_; }
    // Swaps the pointer only; a record set earlier is not deleted here.
    void set_dll(QORDLL* d) { dll_ = d; }

private:
    QORString name_;
    QORString base_name_;
    int index_ = -1;
    int version_ = 55;
    QORReadFunction read_fn_ = nullptr;
    QORDLL* dll_ = nullptr;
};
