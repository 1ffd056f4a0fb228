/*
 * Drives frames on simulated time: BeginFrame advances the clock before delivering scripted input,
 * so events arrive at the new frame's time.
 */
#include "platform/headless/headless_platform.h"

namespace twd {

bool HeadlessPlatform::BeginFrame() {
    clock_.SettleCharges();
    clock_.Tick(frame_seconds);
    input_.BeginFrame();
    return !quit_;
}

void HeadlessPlatform::SetTargetFrameRate(int _fps) {
    Platform::SetTargetFrameRate(_fps);
    // Zero or a negative rate would break the division, so it falls back to 1/60.
    frame_seconds = _fps > 0 ? 1.0 / _fps : 1.0 / 60.0;
}

void HeadlessPlatform::RunFrames(int _frames) {
    for (int i = 0; i < _frames; ++i) {
        BeginFrame();
        EndFrame();
    }
}

}  // namespace twd
