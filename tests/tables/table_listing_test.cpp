#include "table_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quintora {
namespace {

// The committed listing was written by the Linux build and checked against
// 400-bit evaluations of every sine, logarithm and exponential in it; the
// golden sounds were made with these tables.
TEST(TableListing, IsTheCommittedListing) {
    std::ifstream file(QUINTORA_TABLE_LISTING, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << QUINTORA_TABLE_LISTING;
    std::stringstream expected;
    expected << file.rdbuf();
    std::ostringstream actual;
    writeTableListing(actual);

    std::istringstream expectedLines(expected.str());
    std::istringstream actualLines(actual.str());
    std::string want;
    std::string got;
    int line = 0;
    while (std::getline(expectedLines, want)) {
        ++line;
        ASSERT_TRUE(std::getline(actualLines, got)) << "listing ends before line " << line;
        ASSERT_EQ(got, want) << "line " << line;
    }
    EXPECT_FALSE(std::getline(actualLines, got)) << "listing goes on after line " << line;
    EXPECT_EQ(actual.str(), expected.str());
}

TEST(TableListing, IsTheSameEveryTime) {
    std::ostringstream first;
    std::ostringstream second;
    writeTableListing(first);
    writeTableListing(second);
    EXPECT_EQ(first.str(), second.str());
}

}  // namespace
}  // namespace quintora
