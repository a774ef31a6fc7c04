#pragma once
#include "measure/RunRecord.h"

#include <array>
#include <optional>
#include <string_view>

// The figures of one benchmark run as every export writes them: the Insight
// window's CSV and JSON and the batch JSON document render this one table,
// flat, a figure that was not taken left empty or null. docs/batch-json.md
// lists each key with its unit.
struct TRunField {
    std::string_view JsonKey;
    std::string_view CsvColumn;
    std::string_view Unit;
    std::optional<double> (*Value)(const TRunRecord& run);
};

extern const std::array<TRunField, 12> RunFields;
