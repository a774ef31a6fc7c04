#pragma once
#include "platform/UserLocale.h"

// The implementation of the user's regional settings over the toolkit's
// locale data, apart from the Linux services so that the core and its tests
// never link the toolkit.

// The settings of the user running the program.
const IUserLocale& SystemUserLocale();
