#pragma once

// Facts of the machine that explain noise in the figures, read by CPUID
// through the active probes. False where the processor has no CPUID.

// Leaf 1 ECX bit 31: a hypervisor answers for the processor.
bool RunsUnderHypervisor();

// Leaf 0x80000007 EDX bit 8: the time-stamp counter ticks at a constant rate
// in every power state, so stamps can time code. False where the leaf is absent.
bool TimeStampCounterInvariant();
