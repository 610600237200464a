#pragma once

#include <atomic>

// What the clip player keeps for the whole program: whether a clip was ever opened, the pause and
// slow-step flags and the frame delays. Only one clip plays at a time.
struct ClipPlayerState {
    std::atomic<int> opened{0};
    std::atomic<int> paused{0};
    std::atomic<int> stepMode{0};
    std::atomic<int> frameDelay{40};      // ms slept after each picture
    std::atomic<int> savedFrameDelay{40}; // the delay to return to when slow-step mode ends

    static ClipPlayerState &instance();
    // ceil(1000 / (num / den)) ms; 40 ms when the rate is unknown.
    static int frameDelayFor(int num, int den);
};
