// A nested pump for tests: counts the calls.
#pragma once
#include "NestedPump.h"

class FakeNestedPump : public NestedPump {
public:
    int pumps = 0, drops = 0;
    QWidget* last_allowed = nullptr;
    void pump_for(QWidget* allowed) override { ++pumps; last_allowed = allowed; }
    void drop_pending_input() override { ++drops; }
};
