// Class descriptors of a colour-management module's classes. Nothing makes
// one except reading it from a stream; the field it adds is not stored.
#pragma once
#include <cstdint>

#include "ClassDescriptor.h"

class CMSDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(CMSDescriptor)
public:
    explicit CMSDescriptor(QORIStream& in);
    CMSDescriptor(const CMSDescriptor& other) = default;
    ~CMSDescriptor() override;

    QORObject* copy() const override;
    std::int32_t module_data() const { return module_data_; }
    void set_module_data(std::int32_t v) { module_data_ = v; }

private:
    std::int32_t module_data_ = 0;
};
