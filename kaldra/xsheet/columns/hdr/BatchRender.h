// The records of batch rendering: a stored record of a scene to render, the
// class of the submitters a batch-render plug-in supplies (never read from a
// stream), and the descriptor that carries a plug-in's submitter factory.
#pragma once
#include <array>
#include <cstddef>

#include "PluginFactoryDescriptor.h"
#include "QORObject.h"
#include "QORString.h"

class BatchSceneInfo : public QORObject {
    QOR_DECLARE_CLASS(BatchSceneInfo)
public:
    static constexpr int kNumbers = 6;

    BatchSceneInfo() = default;
    explicit BatchSceneInfo(QORIStream& in);
    ~BatchSceneInfo() override;
    void storer(QOROStream& out) const override;

    // What the values mean is the plug-in's business; their order is kept.
    double value() const { return value_; }
    void set_value(double v) { value_ = v; }
    int number(int i) const { return i >= 0 && i < kNumbers ? numbers_[static_cast<size_t>(i)] : 0; }
    void set_number(int i, int v) {
        if (i >= 0 && i < kNumbers) numbers_[static_cast<size_t>(i)] = v;
    }

private:
    QORString name_;  // neither stored nor read
    double value_ = 0.0;
    std::array<int, kNumbers> numbers_{};
};

// What a batch-render plug-in submits work through.
class BatchRenderSubmit : public QORObject {
    QOR_DECLARE_CLASS(BatchRenderSubmit)
public:
    BatchRenderSubmit() = default;
    ~BatchRenderSubmit() override;
};

using BatchRenderSubmitFactory = BatchRenderSubmit* (*)();

class BatchRenderSubmitDescriptor : public PluginFactoryDescriptor<BatchRenderSubmit> {
    QOR_DECLARE_CLASS(BatchRenderSubmitDescriptor)
public:
    BatchRenderSubmitDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                                ClassManager* registry, BatchRenderSubmitFactory factory);
    // Has no factory, and never loads code.
    explicit BatchRenderSubmitDescriptor(QORIStream& in);
    ~BatchRenderSubmitDescriptor() override;

    // A new submitter, or null.
    BatchRenderSubmit* make_submitter() { return make(); }
};
