#include "BatchRender.h"

#include <new>

#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(BatchSceneInfo, "QORObject", -1)
QOR_DEFINE_ABSTRACT_CLASS(BatchRenderSubmit, "QORObject", -1)
QOR_DEFINE_CLASS(BatchRenderSubmitDescriptor, "ClassDescriptor", -1)

BatchSceneInfo::BatchSceneInfo(QORIStream& in) : QORObject(in) {
    in >> value_;
    for (int& n : numbers_) in >> n;
}

BatchSceneInfo::~BatchSceneInfo() = default;

void BatchSceneInfo::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << value_;
    for (int n : numbers_) out << n;
}

BatchRenderSubmit::~BatchRenderSubmit() = default;

BatchRenderSubmitDescriptor::BatchRenderSubmitDescriptor(const char* name, const char* base_name,
                                                         QORReadFunction read_fn, int version, ClassManager* registry,
                                                         BatchRenderSubmitFactory factory)
    // Joins the registry only once built, so that the registry sees its kind.
    : ClassDescriptor(name, base_name, read_fn, version, nullptr), factory_(factory) {
    if (registry != nullptr) registry->add(this);
}

BatchRenderSubmitDescriptor::BatchRenderSubmitDescriptor(QORIStream& in) : ClassDescriptor(in) {}

BatchRenderSubmitDescriptor::~BatchRenderSubmitDescriptor() = default;

void BatchRenderSubmitDescriptor::set_read_function(ClassDescriptor* other) {
    ClassDescriptor::set_read_function(other);
    if (auto* live = dynamic_cast<BatchRenderSubmitDescriptor*>(other))
        if (factory_ == nullptr) factory_ = live->factory_;
}

BatchRenderSubmit* BatchRenderSubmitDescriptor::make_submitter() {
    // Only a registered descriptor may load code; one read from a document never does.
    if (factory_ == nullptr && ClassManager::instance()->inq_descriptor(name()) == this) load_dll();
    return factory_ != nullptr ? factory_() : nullptr;
}
