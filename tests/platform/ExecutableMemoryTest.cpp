/*
 * Maps machine code through the system's executable memory and checks the place, size, rights and
 * lifetime of the pages that come back. Sizes are whole pages, counted from the start of the
 * mapping to the end of the code.
 */
#include "platform/ExecutableMemory.h"
#include "platform/linux/SystemServices.h"
#include "tests/support/MappedPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SystemExecutableMemory, CopiesTheCodeAtItsOffsetIntoPagesThatAreNeverWritable) {
    const unsigned char code[] = {0x89, 0xD0, 0xC3};
    std::optional<TExecutablePages> pages;
    ASSERT_EQ(SystemExecutableMemory().MapCode(code, 48, pages), 0);
    ASSERT_TRUE(pages);
    const unsigned char* start = pages->Start();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % 4096, 0u);
    EXPECT_EQ(pages->Size(), 4096u);
    EXPECT_EQ(std::memcmp(start + 48, code, sizeof code), 0);
    EXPECT_EQ(PermissionsOfMappingAt(start + 48), "r-xp");

    // A mapping moved to a new owner is released once, by that owner.
    TExecutablePages owner(std::move(*pages));
    // Destroying the moved-from object must leave the mapping alone; assigning an empty one to the
    // new owner then unmaps it.
    pages.reset();
    EXPECT_EQ(PermissionsOfMappingAt(start), "r-xp");
    owner = TExecutablePages(nullptr, 0);
    EXPECT_EQ(PermissionsOfMappingAt(start), "");
}

TEST(SystemExecutableMemory, CodeThatPassesAPageTakesTheNextPageToo) {
    const std::vector<unsigned char> code(200, 0xC3);
    std::optional<TExecutablePages> pages;
    ASSERT_EQ(SystemExecutableMemory().MapCode(code, 4000, pages), 0);
    // Bytes 4000 to 4199 cross the boundary at 4096, so two pages are needed.
    EXPECT_EQ(pages->Size(), 8192u);
    EXPECT_EQ(pages->Start()[4000 + 199], 0xC3);
}

} // namespace
