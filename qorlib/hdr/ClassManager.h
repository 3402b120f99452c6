// Registry of class descriptors by name and by index; keeps stream versions
// consistent along the class tree and maps old class names to current ones.
#pragma once
#include <mutex>

#include "QORObject.h"
#include "QORString.h"

class QORStringClassDescriptorPtrDict;
class ClassDescriptorPtrDArray;

// Position over a registry's descriptors, in index order; the caller owns it.
struct ClassManagerCursor {
    const ClassDescriptorPtrDArray* array = nullptr;
    int position = 0;
    bool more() const;
    ClassDescriptor* current() const;
    void advance() { ++position; }
};

class ClassManager : public QORObject {
    QOR_DECLARE_CLASS(ClassManager)
public:
    ClassManager();
    explicit ClassManager(QORIStream& in);
    ClassManager(const ClassManager&) = delete;
    ClassManager& operator=(const ClassManager&) = delete;
    ~ClassManager() override;
    void storer(QOROStream& out) const override;

    static ClassManager* instance();

    ClassDescriptor* inq_descriptor(const QORString& name) const;
    ClassDescriptor* inq_descriptor_at(int index) const;
    void add(ClassDescriptor* d);
    void merge(const ClassManager& other);
    int count() const;
    ClassManagerCursor* new_cursor() const;

private:
    void raise_derived_versions(ClassDescriptor* d);
    void raise_to_base_version(ClassDescriptor* d);
    void replace(ClassDescriptor* old, ClassDescriptor* d);
    // Neither collection owns the descriptors.
    QORStringClassDescriptorPtrDict* names_ = nullptr;
    ClassDescriptorPtrDArray* array_ = nullptr;
    // Lookups may come from the background worker while a plug-in registers.
    mutable std::recursive_mutex lock_;
};

// A plug-in library's private registry, merged into the global one in one step.
class ClassRegistrar : public QORObject {
    QOR_DECLARE_CLASS(ClassRegistrar)
public:
    ClassRegistrar();
    explicit ClassRegistrar(QORIStream& in);
    ~ClassRegistrar() override;
    void add(ClassDescriptor* d);
    void register_all();
    ClassManager* registry() const { return registry_; }

private:
    ClassManager* registry_ = nullptr;
};
