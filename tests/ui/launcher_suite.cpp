/*
 * Builds the temporary folder, the service and the window in the order they depend on each other,
 * deletes them in reverse, and scripts the demo sign-in through that window.
 */
#include "launcher_suite.h"

namespace cvn::test {

TempDir* LauncherSuite::s_root = nullptr;
ServiceProcess* LauncherSuite::s_service = nullptr;
LauncherWindow* LauncherSuite::s_window = nullptr;

void LauncherSuite::SetUpTestSuite()
{
    s_root = new TempDir;
    s_service = new ServiceProcess(CVN_SERVICE_BIN);
    s_window = new LauncherWindow(*s_service, s_root->path());
}

void LauncherSuite::TearDownTestSuite()
{
    delete s_window;
    delete s_service;
    delete s_root;
    s_window = nullptr;
    s_service = nullptr;
    s_root = nullptr;
}

// A failed ASSERT leaves only signIn() itself: the calling test runs on unless it checks
// HasFatalFailure().
void LauncherSuite::signIn()
{
    ASSERT_TRUE(ui().waitForItem("signInButton"));
    ui().setText("emailField", "player@example.com");
    ui().setText("passwordField", "play-demo-1");
    ASSERT_TRUE(ui().click("signInButton"));
    ASSERT_TRUE(ui().waitForItem("libraryScreen"));
}

} // namespace cvn::test
