/*
 * Makes uniquely named temporary folders. makeScratchFolder tries random names of the prefix and
 * ten letters or digits until create_directory makes a new one; ScratchFolder holds such a folder
 * and removes its whole tree when destroyed, ignoring errors.
 */
#include "support/scratch.h"

#include <random>
#include <stdexcept>

namespace vb::test {

std::filesystem::path makeScratchFolder(const std::string& prefix) {
    // One generator per thread, seeded from random_device, so threads never share its state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // 36 choices for each of ten characters, so a clash that uses up all 100 attempts is very
        // unlikely.
        for (int i = 0; i < 10; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        // create_directory is false for a folder that is there already: another name then.
        if (std::filesystem::create_directory(base / name)) return base / name;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code form never throws, so a folder still in use does not break the destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vb::test
