#pragma once
// A test suite whose tests share one reference service and one launcher window, built
// before the first test and taken down after the last (the window can be built only
// once per process). Tests run in order; each leaves the launcher in a state the next
// one expects or restores it itself.

#include "launcher_window.h"

#include "support/service_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn::test {

class LauncherSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static LauncherWindow& ui() { return *s_window; }
    static ServiceProcess& service() { return *s_service; }
    // A folder of the suite's own, removed after the last test.
    static TempDir& root() { return *s_root; }

    // From the sign-in screen: signs in as the demo player and waits for the library.
    static void signIn();

private:
    static TempDir* s_root;
    static ServiceProcess* s_service;
    static LauncherWindow* s_window;
};

} // namespace cvn::test
