#pragma once
// A real full disk for tests: mounts a small tmpfs over a folder (root only), so that
// writes beyond its size fail with the system's own "No space left on device".

#include <filesystem>
#include <string>

namespace cvn::test {

class SmallDisk {
public:
    // size: tmpfs's size option ("1m", "1536k").
    SmallDisk(const std::filesystem::path& folder, const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // False when this machine does not let the test mount it (not root, no tmpfs).
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

} // namespace cvn::test
