// The Linux host: hands the process to the launcher library, which owns the window.
#include "ui/startup.h"

int main(int argc, char** argv)
{
    return cvn::runLauncher(argc, argv);
}
