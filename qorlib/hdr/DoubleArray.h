// DoubleArray: a minimal resizable block of doubles for per-stroke working
// arrays. It grows to exactly the size asked for and never shrinks its block.
// Not registered and never streamed.
#pragma once

class DoubleArray {
public:
    // Exactly count doubles, not set (a negative count counts as 0).
    explicit DoubleArray(int count);
    DoubleArray(const DoubleArray&) = delete;
    DoubleArray& operator=(const DoubleArray&) = delete;
    ~DoubleArray();

    // Growing reallocates to exactly count and keeps the values; shrinking keeps
    // the block. When memory runs out the array keeps its block and count.
    void resize(int count);

    int count() const { return count_; }
    double* data() { return data_; }
    const double* data() const { return data_; }
    double& operator[](int i) { return data_[i]; }
    double operator[](int i) const { return data_[i]; }

private:
    int count_ = 0;
    int allocated_ = 0;  // doubles in the block, at least count_
    double* data_ = nullptr;
};
