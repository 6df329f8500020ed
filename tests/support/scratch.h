#pragma once
// Scratch files and folders of the tests under the system's temporary folder, with random
// names: tests running side by side never meet.

#include <filesystem>
#include <string>

namespace vb::test {

// A new empty folder named `prefix` and random letters.
std::filesystem::path makeScratchFolder(const std::string& prefix);

// A folder of makeScratchFolder, removed with everything in it when the object goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix) : path_(makeScratchFolder(prefix)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace vb::test
