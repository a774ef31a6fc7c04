#pragma once
#include "platform/ThreadPriority.h"

#include <vector>

// A thread's nice value in a field; reading or setting it fails with the
// error number given.
class TFakeThreadScheduler : public IThreadScheduler {
public:
    int Nice = NormalNice;
    int ReadError = 0;
    int SetError = 0;
    std::vector<int> SetCalls;
    int CurrentNice(int& nice) override {
        nice = Nice;
        return ReadError;
    }
    int SetCurrentNice(int nice) override {
        SetCalls.push_back(nice);
        if (SetError == 0)
            Nice = nice;
        return SetError;
    }
};
