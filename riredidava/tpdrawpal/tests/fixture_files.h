// Writes object-stream fixtures of chosen versions and class layouts, and
// gives each test a folder of its own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ClassDescriptor.h"
#include "HeaderOStream.h"
#include "QORObject.h"
#include "QORString.h"

// GoogleTest finds this by argument lookup when a comparison fails, so the report shows the quoted
// text of a QORString.
inline void PrintTo(const QORString& s, std::ostream* os) { *os << '"' << s.c_str() << '"'; }

// One object record of a registered class whose body the test writes.
class FixtureRecord : public QORObject {
public:
    FixtureRecord(ClassDescriptor* d, std::function<void(QOROStream&)> body) : d_(d), body_(std::move(body)) {}
    // The record goes out under the class of d_, so a reader builds the real class from a body the
    // test chose.
    ClassDescriptor* class_descriptor() const override { return d_; }
    void storer(QOROStream& out) const override { body_(out); }

private:
    ClassDescriptor* d_;
    std::function<void(QOROStream&)> body_;
};

inline void write_fixture(const QORString& path, int version, ClassDescriptor* d,
                          std::function<void(QOROStream&)> body) {
    QOROFileStream out(path.c_str(), 1, version);
    FixtureRecord r(d, std::move(body));
    out << static_cast<const QORObject*>(&r);
    out.close();
    // ASSERT_EQ returns only from this function: after a failed write the test is marked failed,
    // but the caller goes on.
    ASSERT_EQ(out.error(), 0) << path.c_str();
}

inline std::string read_text(const QORString& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, not an error.
    s << f.rdbuf();
    return s.str();
}

inline void write_text(const QORString& path, const std::string& text) {
    std::ofstream f(path.c_str(), std::ios::binary);
    f << text;
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite name, test name and process id together keep tests and parallel runs out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("kaldra_pal_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id is cleared first, so each test
        // starts empty.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    QORString path(const std::string& leaf) const { return (dir_ / leaf).string().c_str(); }
    std::filesystem::path dir_;
};
