#include "db/DatasetRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

void expectSame(const db::DatasetRows<int>& rows, const std::vector<int>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(rows[i], expected[i]) << "row " << i;
    std::vector<int> walked(rows.begin(), rows.end());
    EXPECT_EQ(walked, expected);
}

} // namespace

// The rows keep their order through every mix of adding and removing, wherever the hole stands:
// runs at one place (the cursor deleting down a list), at both ends, and anywhere.
TEST(DatasetRowsTest, KeepsOrderThroughAnyMixOfInsertsAndRemovals) {
    std::mt19937 random(7);
    db::DatasetRows<int> rows;
    std::vector<int> expected;
    rows.assign({1, 2, 3});
    expected = {1, 2, 3};
    expectSame(rows, expected);
    int next = 100;
    for (int round = 0; round < 4000; ++round) {
        const size_t n = expected.size();
        switch (random() % 6) {
        case 0:
        case 1: { // insert anywhere
            const size_t pos = random() % (n + 1);
            rows.insert(pos, next);
            expected.insert(expected.begin() + std::ptrdiff_t(pos), next++);
            break;
        }
        case 2:
            rows.push_back(next);
            expected.push_back(next++);
            break;
        case 3: { // a run of removals where the cursor stands
            if (n == 0)
                break;
            const size_t pos = random() % n;
            for (size_t k = 0; k < 5 && pos < expected.size(); ++k) {
                ASSERT_EQ(rows.take(pos), expected[pos]);
                expected.erase(expected.begin() + std::ptrdiff_t(pos));
            }
            break;
        }
        case 4: // from the top
            if (n > 0) {
                ASSERT_EQ(rows.take(0), expected.front());
                expected.erase(expected.begin());
            }
            break;
        case 5: // work on all rows at once
            if (round % 50 == 0) {
                std::vector<int>& all = rows.contiguous();
                std::erase_if(all, [](int v) { return v % 7 == 0; });
                std::erase_if(expected, [](int v) { return v % 7 == 0; });
            }
            break;
        }
        if (round % 97 == 0)
            expectSame(rows, expected);
    }
    expectSame(rows, expected);
    EXPECT_THROW(rows.take(rows.size()), std::out_of_range);
    EXPECT_THROW((void)rows.at(rows.size()), std::out_of_range);
    rows.clear();
    EXPECT_TRUE(rows.empty());
    rows.push_back(5);
    expectSame(rows, {5});
}
