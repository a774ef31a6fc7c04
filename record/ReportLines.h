#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The lines of the report: the one list of results that every test shares.
// Views redraw when Revision() has moved, so a batch of changes costs one redraw.
class TReportLines {
public:
    int Count() const { return static_cast<int>(Lines_.size()); }
    const std::string& Get(int index) const { return Lines_.at(static_cast<std::size_t>(index)); }
    void Add(std::string line);
    void Exchange(int first, int second);
    // Line order[k] becomes line k; `order` holds every index once.
    void Reorder(const std::vector<int>& order);
    void Clear();

    const std::vector<std::string>& Lines() const { return Lines_; }
    std::uint64_t Revision() const { return Revision_; }

private:
    std::vector<std::string> Lines_;
    std::uint64_t Revision_ = 0;
};
