/*
 * Checks the in-place removal of neighbouring repeats from a vector, with the default equality and
 * with custom comparers. The tests pin down which element of a run survives and the order in which
 * the comparer receives its arguments.
 */
#include "common/algorithm_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace NativeScripts {
namespace {

TEST(AlgorithmUtils, UniqueDropsAdjacentRepeatsOnly)
{
    struct Case {
        std::vector<int> input;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{1, 1, 2, 2, 2, 1}, {1, 2, 1}},
        {{}, {}},
        {{7}, {7}},
        {{3, 3, 3}, {3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 2, 2}, {1, 2}},
    };
    for (const Case& test : cases) {
        std::vector<int> list = test.input;
        AlgorithmUtils::Unique(list);
        EXPECT_EQ(list, test.expected) << "input size " << test.input.size();
    }
}

TEST(AlgorithmUtils, ComparerGetsTheLastKeptElementFirst)
{
    // Records every comparison. From {1, 2, 3, 5, 6}, 2 is dropped against 1, then 3 is compared
    // with the kept 1, not with the dropped 2, and stays; 5 stays after 3, and 6 is dropped
    // against 5.
    std::vector<std::pair<int, int>> calls;
    // "Equal" when the candidate is exactly one above the last kept element,
    // so swapping the arguments would keep other elements.
    auto oneAbove = [&](const int& kept, const int& candidate) {
        calls.emplace_back(kept, candidate);
        return candidate == kept + 1;
    };
    std::vector<int> list{1, 2, 3, 5, 6};
    AlgorithmUtils::Unique<int>(list, oneAbove);
    EXPECT_EQ(list, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {3, 5}, {5, 6}}));
}

TEST(AlgorithmUtils, CustomComparerKeepsTheFirstOfEachRun)
{
    auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        // The unsigned char parameters matter because std::tolower is undefined for negative char
        // values.
        auto sameLetter = [](unsigned char l, unsigned char r) { return std::tolower(l) == std::tolower(r); };
        // Sizes are compared first, since this form of std::equal would read past the end of a
        // shorter b.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameLetter);
    };
    // The last "Key" survives because "other" separates it from the first run.
    std::vector<std::string> list{"Key", "KEY", "key", "other", "Key"};
    AlgorithmUtils::Unique(list, sameIgnoringCase);
    EXPECT_EQ(list, (std::vector<std::string>{"Key", "other", "Key"}));
}

TEST(AlgorithmUtils, DefaultComparerIsTheElementsEquality)
{
    EXPECT_TRUE(AlgorithmUtils::DefaultComparer<std::string>("a", "a"));
    EXPECT_FALSE(AlgorithmUtils::DefaultComparer(1, 2));
}

}  // namespace
}  // namespace NativeScripts
