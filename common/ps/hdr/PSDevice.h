// The output device the painting and image operators call, and the sink that
// receives one image's samples. The base versions draw nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "PSMatrix.h"
#include "PSPath.h"

class PSImageSink {
public:
    virtual ~PSImageSink() = default;
    virtual void finish(const PSMatrix&) {}
    // One round of samples: n buffers (one per source) of length bytes.
    virtual void write(int, const uint8_t* const*, size_t) {}
};

class PSDevice {
public:
    virtual ~PSDevice() = default;
    virtual void showpage() {}
    virtual void copypage() {}
    virtual void erasepage() {}
    virtual void stroke(const PSPath&) {}
    virtual void fill(const PSPath&) {}
    virtual void clip(const PSPath&) {}
    virtual void eoclip(const PSPath&) {}
    virtual void gsave_notification() {}
    virtual void grestore_notification(int) {}
    virtual std::unique_ptr<PSImageSink> image_begin(int, int, int, int) { return std::make_unique<PSImageSink>(); }
    void get_default_matrix(PSMatrix& m) const { m = default_matrix_; }
    void set_default_matrix(const PSMatrix& m) { default_matrix_ = m; }

private:
    PSMatrix default_matrix_;
};

// Painting off (text measuring and charpath): fill and stroke only mark and
// reset the path, handing its elements to `collect` when that is not null.
void ps_set_painting(bool on, std::vector<PSPathElement>* collect = nullptr);
bool ps_painting();
std::vector<PSPathElement>* ps_painting_collector();
// Paints the current path as fill (or stroke) does.
void ps_paint_path(bool stroke);

// The device the operators call: the current client's, else the base device
// made at start-up; never null.
PSDevice& ps_current_device();
// Null makes the base device current again.
void ps_set_current_device(PSDevice* device);
