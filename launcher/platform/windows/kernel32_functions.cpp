/*
 * Builds the kernel32 function table by looking up each name in the loaded module. The table is
 * filled on the first kernel32() call and only read afterwards, so callers share it without
 * locking.
 */
#include "platform/windows/kernel32_functions.h"

namespace cvn::platform {
namespace {

template <typename Function>
void bind(HMODULE module, const char* name, Function& target)
{
    // Through a plain function pointer type: FARPROC's own type does not match any
    // of the real signatures.
    const FARPROC found = ::GetProcAddress(module, name);
    // A name that is not found stores null, which callers must test.
    target = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

Kernel32Functions bindAll()
{
    Kernel32Functions functions;
    // Takes no reference on the module, so there is nothing to free; kernel32 stays loaded as long
    // as the process.
    const HMODULE module = ::GetModuleHandleW(L"kernel32.dll");
    if (!module)
        return functions;
    bind(module, "GetDiskFreeSpaceExW", functions.getDiskFreeSpaceEx);
    bind(module, "CreateToolhelp32Snapshot", functions.createToolhelp32Snapshot);
    bind(module, "Process32FirstW", functions.process32First);
    bind(module, "Process32NextW", functions.process32Next);
    bind(module, "OpenProcess", functions.openProcess);
    bind(module, "QueryFullProcessImageNameW", functions.queryFullProcessImageName);
    bind(module, "TerminateProcess", functions.terminateProcess);
    bind(module, "WaitForSingleObject", functions.waitForSingleObject);
    bind(module, "CloseHandle", functions.closeHandle);
    return functions;
}

} // namespace

const Kernel32Functions& kernel32()
{
    // C++ runs a static local's initialiser once, even when threads arrive together.
    static const Kernel32Functions functions = bindAll();
    return functions;
}

} // namespace cvn::platform
