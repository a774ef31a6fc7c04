#pragma once
#include <string>

// Whether an X server answers at `display` (":0", "unix:1.0", "host:10"),
// without speaking its protocol.
bool XServerReachable(const std::string& display);
