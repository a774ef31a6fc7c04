#include "platform/OsCall.h"

#include "platform/KestleError.h"

#include <cerrno>
#include <cstring>

void RaiseOsError(int errorCode) {
    if (errorCode == 0)
        throw KestleError("A call to an OS function failed");
    throw KestleError("System Error.  Code: " + std::to_string(errorCode) + ".\n" +
                      std::strerror(errorCode));
}

void RaiseLastOsError() { RaiseOsError(errno); }

void CheckOsCall(bool succeeded) {
    if (!succeeded)
        RaiseLastOsError();
}
