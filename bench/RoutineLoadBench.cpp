// Loading routines from a 1 MB object, side by side with a plain read of the
// same file through the same seam: each round's milliseconds of both and the
// ratio, as ranges over the rounds.
//
//   bench_routine_load [rounds]

#include "BenchSupport.h"

#include "candidates/RoutineFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    std::vector<double> loads, reads, ratios;
    std::size_t routines = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t readStart = Now();
        const std::size_t size =
            RealServices()
                .BoundedFiles.ReadWhole(KESTLE_MEGABYTE_OBJECT, LargestRoutineFile)
                .size();
        reads.push_back(ElapsedSeconds(readStart) * 1000);
        const std::int64_t loadStart = Now();
        routines =
            LoadRoutineFile(RealServices().BoundedFiles, KESTLE_MEGABYTE_OBJECT).Routines.size();
        loads.push_back(ElapsedSeconds(loadStart) * 1000);
        ratios.push_back(loads.back() / reads.back());
        if (round == 0)
            std::printf("%zu bytes, %zu routines\n", size, routines);
    }
    // A shared machine makes single rounds slow: the median beside the range.
    const auto print = [](const char* what, std::vector<double> values, const char* unit) {
        std::sort(values.begin(), values.end());
        std::printf("%s %.2f .. %.2f%s, median %.2f\n", what, values.front(), values.back(), unit,
                    values[values.size() / 2]);
    };
    print("load", loads, " ms");
    print("plain read", reads, " ms");
    print("ratio", ratios, "");
    std::printf("(%d rounds)\n", rounds);
    return routines == MostRoutines ? 0 : 1;
}
