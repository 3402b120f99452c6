// What the editor of a fairing curve is told: the curve changed, is going, or
// now stands for several keys or one.
#pragma once

class FairingWatcher {
public:
    virtual ~FairingWatcher() = default;
    virtual void changed() = 0;
    virtual void destroyed() = 0;
    virtual void multiple_keys_changed(bool multiple) = 0;
};
