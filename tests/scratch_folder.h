#pragma once
// A folder of its own for one test, removed with its content afterwards.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class ScratchFolder {
public:
    // The folder's name starts with `prefix`; path() is empty when it could not be made.
    explicit ScratchFolder(std::string_view prefix = "marvoli-test")
    {
#ifdef _WIN32
        // No mkdtemp here: random names until one is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                                 (std::string(prefix) + "-" + std::to_string(random() % 1000000000u));
            std::error_code failed;
            if (std::filesystem::create_directory(folder, failed)) path_ = folder.generic_string();
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
#endif
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

    // The names in the folder, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};
