#pragma once
// The launcher's entry point, called by the host executable. Brings up the toolkit,
// makes sure this is the only running copy, prepares the window, loads local state,
// creates the controller, wires it to the window, autostart and sign-in, and starts
// the interface. Returns the process exit code when the event loop ends.

namespace cvn {

int runLauncher(int argc, char** argv);

} // namespace cvn
