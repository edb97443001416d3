// A fresh folder under /tmp for one benchmark's files, removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvelo::bench {

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kvelo-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort(); // a benchmark without its folder measures nothing
        path_ = std::string(made) + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends with '/'.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace kvelo::bench
