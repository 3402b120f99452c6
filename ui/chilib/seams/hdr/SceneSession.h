// The scene controller (the application shell implements it): registered in
// the window registry's model list, so that it is brought up to date before
// any window.
#pragma once
#include "QORObject.h"

class SceneSession : public QORObject {
public:
    void update() override = 0;
};

// A scene controller for tests: counts its updates.
class FakeSceneSession : public SceneSession {
public:
    int updates = 0;
    void update() override { ++updates; }
};
