#pragma once
#include <string>

// The one check for results of operating-system calls. A failed call raises
// "System Error.  Code: %d." with the system's text for the error code, or
// "A call to an OS function failed" when the call left no error code.
[[noreturn]] void RaiseOsError(int errorCode);
[[noreturn]] void RaiseLastOsError(); // takes errno

// Raises through RaiseLastOsError when `succeeded` is false.
void CheckOsCall(bool succeeded);

// For calls that return their error code instead of setting errno (the
// pthread family): raises when `errorCode` is not 0.
void CheckOsErrorCode(int errorCode);
