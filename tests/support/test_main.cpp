// Test entry: an offscreen GUI application so that timers, sockets, coroutines and
// Qt Quick all have their event loop; each test gets its own temporary home (see
// temp_dir.h) so nothing touches the real user's files.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new cvn::test::IsolatedHomeEnvironment);
    return RUN_ALL_TESTS();
}
