#pragma once
// Every test in its own temporary folder; the process's HOME and XDG folders point
// into a fresh one for each test so that settings, autostart entries and data files
// of one test never meet another's, nor the real user's.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace cvn::test {

// A fresh folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the object's lifetime (empty value: unset).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

// Gives each test a new HOME with XDG_DATA_HOME and XDG_CONFIG_HOME inside it.
class IsolatedHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// The temporary home of the running test.
const std::filesystem::path& testHome();

} // namespace cvn::test
