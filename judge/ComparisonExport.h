#pragma once
#include "judge/LogComparison.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The comparison table as texts: for the window, for Markdown and for CSV.
// Exports carry a point as decimal separator whatever the locale, so that
// they read the same everywhere; the window gives the user's separator.
constexpr std::string_view ExportDecimalSeparator = ".";

// The machine, its clock over the blocks, the version, the placement and the
// date range.
std::string ColumnTitle(const TComparisonColumn& column,
                        std::string_view decimalSeparator = ExportDecimalSeparator);

// What tells a column from the others, for headers and legends: the
// machine's name with the first parts of its description that tell it from
// other machines of that name ("AMD EPYC, family 0AF"; "family 0AF" where
// all machines have that name), and the version and the placement where the
// columns differ in them ("line offset 32"; empty where they do not).
struct TColumnShortName {
    std::string Machine;
    std::string Run;
};
std::vector<TColumnShortName> ColumnShortNames(const TComparisonTable& table);

// A candidate's name without the "Max_" that all share: "ZRN_IA32_1_b".
std::string_view CandidateShortName(std::string_view candidate);

// "as linked", "line offset 32", or "placement unknown", as the CSV keeps it.
std::string ColumnPlacementName(const TComparisonColumn& column);
// The same for titles, naming the offset as linked where the column's
// blocks are of this build: "as linked (line offset 32 on this build)".
std::string ColumnPlacementText(const TComparisonColumn& column);

// "853 ms (2)": the median and the number of blocks; "Failed" is added when
// a validation failed; "Passed" alone when validations are all there is.
std::string CellText(const TComparisonCell& cell,
                     std::string_view decimalSeparator = ExportDecimalSeparator);

// The cell's median over the reference column's, e.g. "1.05"; empty when
// either has none.
std::string RelativeCellText(const TComparisonTable& table, std::size_t row, std::size_t column,
                             std::size_t referenceColumn,
                             std::string_view decimalSeparator = ExportDecimalSeparator);

// The cell's lines against the reference column's, as VerdictPhrase says
// it: "17.8% slower (17.4-18.2%)", "a tie (...)", "too close to tell after
// 7 runs each (not significant after 24 comparisons)", "too few runs: 5 of
// each needed"; empty where there is no verdict.
std::string CellVerdictText(const TCellVerdicts& verdicts, std::size_t row, std::size_t column,
                            std::string_view decimalSeparator = ExportDecimalSeparator);

// Whether the cell carries the fastest mark in the view: without verdicts
// (no reference) the column's lowest median, with them the column's
// smallest ratio as shown, where its verdict finds it faster than in the
// reference; only candidates that no validation failed, and none in the
// reference column itself, where every ratio is 1.
bool MarkedFastest(const TComparisonTable& table, std::size_t row, std::size_t column,
                   const TCellVerdicts* verdicts);

// The residues modulo 16 the candidate lay at, as digits: "4", "4C".
std::string ResidueText(std::uint16_t residues);

// The fastest implementations of a column, joined by ", ", where the lines
// tell them from the next; else the verdict and the leaders: "too close to
// tell: Max_A, Max_B", "a tie: ...", "too few runs: ...".
std::string FastestText(const TComparisonColumn& column);

// The table in Markdown, the cells marked fastest in bold, a last row naming each
// column's fastest implementation. With a reference column the cells are
// relative to it, each with its verdict after a semicolon.
std::string ComparisonMarkdown(const TComparisonTable& table,
                               std::optional<std::size_t> referenceColumn = std::nullopt);

// One record per cell, with a header record; with a reference column each
// record also has the cell relative to it and its verdict: the ratio, its
// interval's ends, the p-value, the verdict's word and the family's
// interval, empty where there is none.
std::string ComparisonCsv(const TComparisonTable& table,
                          std::optional<std::size_t> referenceColumn = std::nullopt);
