// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

namespace duvran::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes a file (creating its folders) and returns its full path.
    std::string Write(std::string_view name, std::string_view content) const;

private:
    std::string path_;
};

}  // namespace duvran::testing
