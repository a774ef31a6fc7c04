/*
 * Turns failed system calls into KestleError; the checks return normally on success, and both
 * error paths meet in one function that composes the message.
 */
#include "platform/OsCall.h"

#include "platform/KestleError.h"

#include <cerrno>
#include <cstring>

void RaiseOsError(int errorCode) {
    if (errorCode == 0)
        throw KestleError("A call to an OS function failed");
    // strerror may share one buffer between threads; this form does not.
    char buffer[256];
    // Uses the returned pointer, as GNU strerror_r may leave `buffer` unused.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    throw KestleError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + text);
}

void RaiseLastOsError() {
    RaiseOsError(errno);
}

void CheckOsCall(bool succeeded) {
    if (!succeeded)
        RaiseLastOsError();
}

void CheckOsErrorCode(int errorCode) {
    if (errorCode != 0)
        RaiseOsError(errorCode);
}
