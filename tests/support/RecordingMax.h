#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>
#include <vector>

// Stands in the active pointer's place in front of a routine and records the
// calls that reach it, so that a test can tell where a run stopped.
struct TMaxCall {
    std::int32_t A, B;
    friend bool operator==(const TMaxCall&, const TMaxCall&) = default;
};

struct TMaxRecorder {
    TMaxFunction Target = nullptr;
    std::int64_t CallCount = 0;
    TMaxCall LastCall{};
    // The first calls are kept as well, up to this many.
    std::size_t KeepFirst = 0;
    std::vector<TMaxCall> FirstCalls;
    // Once the first calls are kept, the active pointer is set to this
    // routine, when there is one, and the recorder sees no more calls.
    TMaxFunction HandOverTo = nullptr;
};

inline TMaxRecorder Recorder;

inline std::int32_t __attribute__((regparm(2))) RecordingMax(std::int32_t a, std::int32_t b) {
    ++Recorder.CallCount;
    Recorder.LastCall = {a, b};
    if (Recorder.FirstCalls.size() < Recorder.KeepFirst) {
        Recorder.FirstCalls.push_back({a, b});
        if (Recorder.FirstCalls.size() == Recorder.KeepFirst && Recorder.HandOverTo)
            ActiveMaxFunction = Recorder.HandOverTo;
    }
    return Recorder.Target(a, b);
}

// Makes the recorder the active function, in front of `target`.
inline void RecordCallsTo(TMaxFunction target) {
    Recorder = TMaxRecorder{};
    Recorder.Target = target;
    ActiveMaxFunction = RecordingMax;
}
