/*
 * Makes throwaway folders and temporary environment variables, and ties both to the running test.
 * Once IsolatedHomeEnvironment has added the listener, each test's start creates a folder,
 * publishes it through testHome() and points HOME and the two XDG variables into it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <memory>
#include <random>

namespace cvn::test {
namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("cvn-test-" + std::to_string(random()));
        std::error_code ec;
        // True only when this call made the folder, so a name already taken leads to another draw
        // and two test processes never share one.
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        // The flag tells a variable that was set to empty text from one that was not set; the text
        // is copied because setenv may invalidate the pointer.
        m_had = true;
        m_old = old;
    }
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

namespace {

// A listener that gives every test a fresh home folder.
class FreshHome : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_home = std::make_unique<TempDir>();
        s_current = m_home->path();
        m_env.clear();
        m_env.push_back(std::make_unique<ScopedEnv>("HOME", s_current.string()));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", (s_current / "data").string()));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (s_current / "config").string()));
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // The variables go back before the folder is deleted, so HOME never names a removed one.
        m_env.clear();
        m_home.reset();
    }
    static fs::path s_current;

private:
    std::unique_ptr<TempDir> m_home;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

fs::path FreshHome::s_current;

} // namespace

void IsolatedHomeEnvironment::SetUp()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
}

void IsolatedHomeEnvironment::TearDown() {}

const fs::path& testHome() { return FreshHome::s_current; }

} // namespace cvn::test
