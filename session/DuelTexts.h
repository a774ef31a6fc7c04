#pragma once
#include "judge/Verdict.h"
#include "session/Duel.h"

// The duel's ratio as a comparison of the pair, its blocks the samples.
TComparison DuelComparison(const TDuelResult& result);
