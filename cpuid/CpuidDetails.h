#pragma once
#include "cpuid/CpuidLeaves.h"
#include "cpuid/TarnwickCPUID.h"

// What the steps of the identification share among themselves.

// The probes in use: the real processor unless a test has put others in place.
ICpuProbes& ActiveCpuProbes();
