// What a piece of test code writes to standard error, where the
// program-error stream and the libraries' reports go.
#pragma once
#include <gtest/gtest.h>

#include <string>

template <class F>
std::string stderr_of(F&& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}
