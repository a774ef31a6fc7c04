#pragma once
#include "platform/LogReading.h"
#include "platform/UserLocale.h"
#include "platform/WholeFile.h"

// What the windows work with besides their records: the user's regional
// settings for the figures they show, the logs they read and the files their
// exports write.
struct TWindowServices {
    const IUserLocale& Locale;
    ILogReading& LogReading;
    IWholeFiles& WholeFiles;
};
