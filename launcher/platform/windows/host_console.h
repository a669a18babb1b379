#pragma once
// The host's console. The launcher is a window program, so it starts without one:
// started from a console, its output goes to that console; started under a debugger
// without one, it opens a console of its own so that its output is seen at all.
// Windows only.

namespace cvn::platform {

enum class HostConsole {
    none,     // no console: output is dropped
    attached, // the parent's console
    opened,   // a new console (under a debugger)
};

// Attaches to the parent's console, and re-opens onto it ("CONOUT$") the standard
// streams that go nowhere (one the parent redirected to a file or pipe stays there).
// When there is no parent console and a debugger is present, opens a console and
// re-opens standard output and standard error onto it (standard error falls back to a
// copy of standard output when that fails). The C++ streams follow the C ones again.
HostConsole attachOrOpenConsole();

} // namespace cvn::platform
