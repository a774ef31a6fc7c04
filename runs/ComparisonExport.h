#pragma once
#include "runs/LogComparison.h"

#include <cstddef>
#include <optional>
#include <string>

// The comparison table as texts: for the window, for Markdown and for CSV.
// Numbers carry a point as decimal separator whatever the locale, so that
// exports read the same everywhere.

// The machine, its clock over the blocks, the version, the placement and the
// date range.
std::string ColumnTitle(const TComparisonColumn& column);

// "as linked", "line offset 32", or "placement unknown".
std::string ColumnPlacementText(const TComparisonColumn& column);

// "853 ms (2)": the median and the number of blocks; "Failed" is added when
// a validation failed; "Passed" alone when validations are all there is.
std::string CellText(const TComparisonCell& cell);

// The cell's median over the reference column's, e.g. "1.05"; empty when
// either has none.
std::string RelativeCellText(const TComparisonTable& table, std::size_t row, std::size_t column,
                             std::size_t referenceColumn);

// Whether the cell carries the fastest mark in the view: without a reference
// the column's lowest median, with one the column's smallest ratio as shown;
// only candidates that no validation failed, and none in the reference
// column itself, where every ratio is 1.
bool MarkedFastest(const TComparisonTable& table, std::size_t row, std::size_t column,
                   std::optional<std::size_t> referenceColumn);

// The residues modulo 16 the candidate lay at, as digits: "4", "4C".
std::string ResidueText(std::uint16_t residues);

// The fastest implementations of a column, joined by ", ".
std::string FastestText(const TComparisonColumn& column);

// The table in Markdown, the cells marked fastest in bold, a last row naming each
// column's fastest implementation. With a reference column the cells are
// relative to it.
std::string ComparisonMarkdown(const TComparisonTable& table,
                               std::optional<std::size_t> referenceColumn = std::nullopt);

// One record per cell, with a header record; with a reference column each
// record also has the cell relative to it.
std::string ComparisonCsv(const TComparisonTable& table,
                          std::optional<std::size_t> referenceColumn = std::nullopt);
