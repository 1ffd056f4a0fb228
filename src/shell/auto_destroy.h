#pragma once
#include "platform/scene.h"

namespace twd {

// Effects and pop-ups that remove themselves: the object, or its parent when `parent` is
// set, goes after `_delay` seconds.
struct AutoDestroy {
    Node* node = nullptr;
    bool parent = false;

    void Terminate(Scene& _scene, float _delay) const {
        if (!node) return;
        Node* target = parent && node->parent() ? node->parent() : node;
        _scene.Destroy(target, _delay);
    }
};

}  // namespace twd
