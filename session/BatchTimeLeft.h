#pragma once
#include "judge/InsightModel.h"

#include <optional>
#include <span>

// How long the steps to come of a benchmark batch may take, in seconds: each
// as long as its candidate's runs in the batch so far took on average, with
// their warm-up and the settling pause; a candidate not run in the batch yet as long as its runs
// before it took, and one never run as long as the average of those that
// were. Candidates differ by two to one and a batch starts with the slowest,
// so one average over the batch's runs so far told of a minute too much.
// Absent before the batch's first run.
std::optional<double> SecondsLeftInBatch(std::span<const int> candidatesToCome,
                                         std::span<const TRunRecord> runsBefore,
                                         std::span<const TRunRecord> runsOfBatch);
