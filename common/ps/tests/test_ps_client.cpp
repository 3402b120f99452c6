// Clients of the interpreter: a run paints on its client's device and tells
// that client of the files it reads; the client stays current after its run;
// a client that goes away leaves no dangling device; a run asked for from
// inside another is refused and leaves the outer one intact.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PSClient.h"
#include "PSInterpreter.h"
#include "TempFolder.h"

namespace {

struct CountingDevice : PSDevice {
    int* fills;
    explicit CountingDevice(int* f) : fills(f) {}
    void fill(const PSPath&) override { ++*fills; }
};

class RecordingClient : public PSClient {
public:
    RecordingClient() { set_device(std::make_unique<CountingDevice>(&fills)); }
    void file_opened(const char* path) override {
        events.push_back(std::string("open ") + path);
        if (nested) nested_error = ps_run(this, nested);
    }
    void file_closed(const char* path) override { events.push_back(std::string("close ") + path); }
    int fills = 0;
    std::vector<std::string> events;
    const char* nested = nullptr;
    const char* nested_error = nullptr;
};

struct PSClients : ::testing::Test {
    TempFolder dir;
    std::string output;
    void SetUp() override { ps_log_redirect(&output); }
    void TearDown() override { ps_log_redirect(nullptr); }
};

TEST_F(PSClients, ARunPaintsOnItsClientsDeviceAndTellsItOfTheFile) {
    const std::string path = dir.write("a(b)\\c.eps", "0 0 moveto 1 0 lineto 0 1 lineto fill (ran) print");
    RecordingClient client;
    EXPECT_EQ(ps_run(&client, path.c_str()), nullptr);
    EXPECT_EQ(output, "ran");
    EXPECT_EQ(client.fills, 1);
    const std::vector<std::string> events{"open " + path, "close " + path};
    EXPECT_EQ(client.events, events);
    EXPECT_EQ(ps_current_client(), &client);
    EXPECT_EQ(&ps_current_device(), client.device());
}

TEST_F(PSClients, ASecondClientBecomesCurrentOnlyWhenItRuns) {
    RecordingClient first;
    EXPECT_EQ(ps_run_program(&first, "newpath fill"), nullptr);
    std::unique_ptr<PSClient> second(ps_client_create());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ps_current_client(), &first);
    EXPECT_EQ(ps_run_program(second.get(), "newpath fill"), nullptr);
    EXPECT_EQ(ps_current_client(), second.get());
    EXPECT_EQ(first.fills, 1);
    // A missing file is reported by the run, not thrown.
    const char* error = ps_run(second.get(), (dir.path + "/none.eps").c_str());
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("invalidfileaccess"), std::string::npos) << error;
}

TEST_F(PSClients, ADestroyedCurrentClientLeavesTheStartUpDevice) {
    PSClient* client = ps_client_create();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(ps_run_program(client, ""), nullptr);
    ps_client_destroy(client);
    EXPECT_EQ(ps_current_client(), nullptr);
    // The painting operators use a live device.
    EXPECT_EQ(ps_run_captured("0 0 moveto 1 1 lineto stroke (ok) print", false), "ok");
}

TEST_F(PSClients, ARunFromInsideARunIsRefused) {
    const std::string inner = dir.write("inner.ps", "(inner) print");
    const std::string outer = dir.write("outer.ps", "(outer) print");
    RecordingClient client;
    client.nested = inner.c_str();
    EXPECT_EQ(ps_run(&client, outer.c_str()), nullptr);
    EXPECT_EQ(output, "outer");
    ASSERT_NE(client.nested_error, nullptr);
    EXPECT_NE(std::string(client.nested_error).find("invalidaccess"), std::string::npos);
}

}  // namespace
