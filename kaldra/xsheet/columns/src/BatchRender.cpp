/*
 * Reads and writes a scene record as one value followed by a fixed run of integers, and sets up
 * the descriptor through which batch submitters are made from a factory. The stream carries no
 * count for the integers, so the reading constructor and storer() must keep the same order and
 * array length.
 */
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
    : PluginFactoryDescriptor(name, base_name, read_fn, version, factory) {
    // Registration is optional: with a null registry the descriptor is built but entered nowhere
    // by this constructor.
    if (registry != nullptr) registry->add(this);
}

BatchRenderSubmitDescriptor::BatchRenderSubmitDescriptor(QORIStream& in) : PluginFactoryDescriptor(in) {}

BatchRenderSubmitDescriptor::~BatchRenderSubmitDescriptor() = default;

