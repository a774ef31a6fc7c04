/*
 * Tests reading the load average and the processors' frequency governors from files laid out as
 * Linux does under /proc and /sys. The fixture writes such files and hands their paths to
 * TLinuxSystemConditions, so this machine's state has no part in the results; the last test alone
 * reads the real load average.
 */
#include "platform/SystemConditions.h"
#include "platform/linux/SystemServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with the test.
struct SystemConditionsTest : ::testing::Test {
    // The process id keeps test programs that run at the same time out of each other's folder.
    fs::path Root = fs::temp_directory_path() / ("kestle-conditions-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(Root); }
    void TearDown() override { fs::remove_all(Root); }
    // Replaces earlier content, and the temporary stream closes the file before the next statement
    // reads it.
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories((Root / file).parent_path());
        std::ofstream(Root / file) << text;
    }
    TLinuxSystemConditions Conditions() const {
        return TLinuxSystemConditions((Root / "loadavg").string(), (Root / "cpu").string());
    }
};

TEST_F(SystemConditionsTest, LoadAverageIsTheFirstFieldWhenItIsANumber) {
    struct TCase {
        const char* Text;
        std::optional<double> Load;
    };
    // The first field counts only if all of it is a non-negative number: "0,52" gives no value,
    // not 0.
    const TCase cases[] = {
        {"0.52 0.58 0.59 1/189 12345\n", 0.52},
        {"12.00 9.10 4.00 15/900 4242\n", 12.0},
        {"", std::nullopt},
        {"high 0.58 0.59\n", std::nullopt},
        {"0,52 0,58\n", std::nullopt},
        {"-1 0 0\n", std::nullopt},
    };
    for (const TCase& c : cases) {
        Write("loadavg", c.Text);
        EXPECT_EQ(Conditions().OneMinuteLoadAverage(), c.Load) << c.Text;
    }
    fs::remove(Root / "loadavg");
    EXPECT_EQ(Conditions().OneMinuteLoadAverage(), std::nullopt);
}

TEST_F(SystemConditionsTest, GovernorsInProcessorOrderWhereExposed) {
    EXPECT_TRUE(Conditions().ScalingGovernors().empty());
    // Written out of order, and by name cpu10 would come before cpu2; the result goes by number:
    // 0, 2, 10.
    Write("cpu/cpu10/cpufreq/scaling_governor", "powersave\n");
    Write("cpu/cpu2/cpufreq/scaling_governor", "performance\n");
    Write("cpu/cpu0/cpufreq/scaling_governor", "schedutil\n");
    fs::create_directories(Root / "cpu/cpu1"); // no cpufreq: exposes none
    Write("cpu/cpufreq/policy0/scaling_governor", "ondemand\n");
    Write("cpu/cpuidle/current_driver", "none\n");
    EXPECT_EQ(Conditions().ScalingGovernors(),
              (std::vector<std::string>{"schedutil", "performance", "powersave"}));
}

TEST(SystemConditionsOfThisMachine, LoadAverageCanBeRead) {
    const std::optional<double> load = TLinuxSystemConditions().OneMinuteLoadAverage();
    ASSERT_TRUE(load);
    EXPECT_GE(*load, 0);
}

} // namespace
