/*
 * Tests that IdText, which holds short texts inline up to kInline characters and longer ones on
 * the heap, keeps its text through every copy, move, swap and assignment in both storage forms. It
 * also tests that it compares equal with standard strings, string views, literals and optionals.
 */
#include "model/id_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vb {
namespace {

// Texts on both sides of the inline limit: the heap form must behave exactly as the inline one.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "3f1c2b9e-7d41-4c7a-9b1e-0a5d6c2e8f10",  // a UUID, 36 characters
    std::string(IdText::kInline, 'x'),
    std::string(IdText::kInline + 1, 'y'),
    std::string(500, 'z'),
};

// All 36 pairs of sample texts are run, so each operation is tried inline-to-heap, heap-to-inline
// and within each form, including exactly kInline and one past it.
TEST(IdText, CopiesMovesAndSwapsKeepTheText) {
    for (const std::string& text : kTexts) {
        for (const std::string& other : kTexts) {
            // The trace names both lengths, so a failure shows which pair broke.
            SCOPED_TRACE(std::to_string(text.size()) + " / " + std::to_string(other.size()));
            IdText id(text);
            EXPECT_EQ(id.view(), text);
            EXPECT_EQ(id.size(), text.size());

            IdText copy = id;
            IdText assigned(other);
            // Assigning over an object that already holds `other` replaces storage of either form
            // with storage of the other form.
            assigned = copy;
            EXPECT_EQ(copy, text);
            EXPECT_EQ(assigned, text);

            // Only the move target is checked afterwards; the moved-from object is not read.
            IdText moved = std::move(copy);
            EXPECT_EQ(moved, text);
            IdText moveAssigned(other);
            moveAssigned = std::move(moved);
            EXPECT_EQ(moveAssigned, text);

            IdText swapped(other);
            swapped.swap(id);
            EXPECT_EQ(swapped, text);
            EXPECT_EQ(id, other);

            // Assigning a text that lives in the object itself.
            swapped = swapped.view();
            EXPECT_EQ(swapped, text);
            // Self-assignment must leave the text intact, whichever form holds it.
            swapped = swapped;
            EXPECT_EQ(swapped.str(), text);
        }
    }
}

TEST(IdText, ComparesWithEveryTextType) {
    const IdText id("team-1");
    EXPECT_TRUE(id == std::string("team-1"));
    EXPECT_TRUE(std::string("team-1") == id);
    EXPECT_TRUE(id == "team-1");
    EXPECT_TRUE(id != std::string_view("team-2"));
    EXPECT_LT(IdText("a"), IdText("b"));
    // An engaged optional compares by text, and an empty optional never equals an engaged one.
    EXPECT_TRUE(std::optional<IdText>("x") == std::optional<std::string>("x"));
    EXPECT_FALSE(std::optional<IdText>() == std::optional<std::string>("x"));
}

}  // namespace
}  // namespace vb
