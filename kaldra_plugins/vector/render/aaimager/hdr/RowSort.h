// The edge tables' sort: a stable counting sort of a vector's tail by a row
// number known to lie in lo..hi, through a buffer left uninitialised until
// written (the elements are trivially constructible).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

template <class T, class Row>
void sort_by_row(std::vector<T>& v, size_t from, int lo, int hi, Row&& row) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>);
    const size_t n = v.size() - from;
    if (n < 2 || hi < lo) return;
    std::vector<uint32_t> start(static_cast<size_t>(hi - lo) + 2, 0);
    for (size_t i = from; i < v.size(); ++i) ++start[static_cast<size_t>(row(v[i]) - lo) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::unique_ptr<T[]> sorted(new T[n]);
    for (size_t i = from; i < v.size(); ++i) sorted[start[static_cast<size_t>(row(v[i]) - lo)]++] = v[i];
    for (size_t i = 0; i < n; ++i) v[from + i] = sorted[i];
}
