#pragma once
// The kernel32 functions the install path uses for disk space and game processes,
// looked up by name the first time any of them is needed and kept for the rest of
// the process. A function the system does not offer stays null; callers then
// answer "unknown" / "nothing found". Windows only.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

namespace cvn::platform {

struct Kernel32Functions {
    decltype(&::GetDiskFreeSpaceExW) getDiskFreeSpaceEx = nullptr;
    decltype(&::CreateToolhelp32Snapshot) createToolhelp32Snapshot = nullptr;
    decltype(&::Process32FirstW) process32First = nullptr;
    decltype(&::Process32NextW) process32Next = nullptr;
    decltype(&::OpenProcess) openProcess = nullptr;
    decltype(&::QueryFullProcessImageNameW) queryFullProcessImageName = nullptr;
    decltype(&::TerminateProcess) terminateProcess = nullptr;
    decltype(&::WaitForSingleObject) waitForSingleObject = nullptr;
    decltype(&::CloseHandle) closeHandle = nullptr;
};

// Bound once (thread-safe); the same table for every later call.
const Kernel32Functions& kernel32();

} // namespace cvn::platform
