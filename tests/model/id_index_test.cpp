#include "model/id_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vb {
namespace {

TEST(IdIndex, FindsTheFirstEntryOfEachIdAndNothingElse) {
    // Ids as imports make them (names, numbers, blanks, colons), one empty, one repeated, and
    // ids that are prefixes of one another.
    std::vector<std::string> ids = {"Gauteng A", "",       "12345", "Gauteng A",
                                    "1234",      "123456", "a:b c", "12345"};
    std::vector<IdIndex<std::size_t>::Entry> entries;
    for (std::size_t i = 0; i < ids.size(); ++i) entries.emplace_back(ids[i], i);
    const IdIndex<std::size_t> index(entries);
    ids.clear();  // the index keeps its own copy of the ids

    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"Gauteng A", 0}, {"", 1}, {"12345", 2}, {"1234", 4}, {"123456", 5}, {"a:b c", 6}};
    for (const auto& [id, position] : cases) {
        ASSERT_NE(index.find(id), nullptr) << id;
        EXPECT_EQ(*index.find(id), position) << id;
    }
    for (std::string missing : {"Gauteng", "gauteng a", "123", "a:b", " "})
        EXPECT_EQ(index.find(missing), nullptr) << missing;
    EXPECT_EQ(index.valueOr(std::string_view(), 99u), 1u);  // an empty view without text
    EXPECT_EQ(index.valueOr("nobody", 99u), 99u);
    EXPECT_EQ(IdIndex<std::size_t>().find(""), nullptr);
}

TEST(IdIndex, ManyIdsAreAllFound) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back("angler-" + std::to_string(i * 7919 % 100003));
    std::vector<IdIndex<int>::Entry> entries;
    for (std::size_t i = 0; i < ids.size(); ++i) entries.emplace_back(ids[i], static_cast<int>(i));
    const IdIndex<int> index(entries);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(index.valueOr(ids[i], -1), static_cast<int>(i));
    EXPECT_EQ(index.find("angler-100003"), nullptr);
}

}  // namespace
}  // namespace vb
