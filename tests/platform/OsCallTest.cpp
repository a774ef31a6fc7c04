/*
 * Pins down how a failed system call becomes a KestleError: the message holds the error code and
 * the system's text for it, or one general sentence when the code is 0. The numbers and texts
 * expected are those of Linux.
 */
#include "platform/OsCall.h"
#include "platform/KestleError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(OsCallTest, AFailureCarriesTheCodeAndTheSystemsText) {
    EXPECT_THAT([] { RaiseOsError(EACCES); },
                ThrowsMessage<KestleError>(StrEq("System Error.  Code: 13.\nPermission denied")));
    EXPECT_THAT([] { RaiseOsError(0); },
                ThrowsMessage<KestleError>(StrEq("A call to an OS function failed")));
}

TEST(OsCallTest, ChecksTakeTheirCodeFromErrnoOrFromTheResult) {
    EXPECT_NO_THROW(CheckOsCall(true));
    EXPECT_NO_THROW(CheckOsErrorCode(0));
    EXPECT_THAT(
        [] {
            // Set inside the lambda, right before the check: CheckOsCall is given only the result,
            // and a library call in between could change errno.
            errno = ENOENT;
            CheckOsCall(false);
        },
        ThrowsMessage<KestleError>(StrEq("System Error.  Code: 2.\nNo such file or directory")));
    EXPECT_THAT(
        [] {
            // A failure that left errno at 0 has no code to report.
            errno = 0;
            CheckOsCall(false);
        },
        ThrowsMessage<KestleError>(StrEq("A call to an OS function failed")));
    EXPECT_THAT([] { CheckOsErrorCode(EAGAIN); },
                ThrowsMessage<KestleError>(
                    StrEq("System Error.  Code: 11.\nResource temporarily unavailable")));
}

} // namespace
