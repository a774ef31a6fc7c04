#pragma once
#include "cpuid/TarnwickCPUID.h"

// The probes in use: the real processor unless a test has put others in place.
ICpuProbes& ActiveCpuProbes();
