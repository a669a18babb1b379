// A stand-in for cvn_launcher.exe in the setup tests: it appends one line with its
// version (STAND_IN_VERSION, set when it is compiled), its own path, working folder and
// command line to the file named by STAND_IN_RECORD, so a test can tell that (and from
// where, and which one) the setup started it. With STAND_IN_STAY=1 it keeps a
// window titled "Halvora Games" open until that window is asked to close, as a running
// launcher does.
#include <windows.h>
#include <stdio.h>

#ifndef STAND_IN_VERSION
#define STAND_IN_VERSION L"0"
#endif

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void recordStart(void)
{
    wchar_t record[MAX_PATH];
    if (!GetEnvironmentVariableW(L"STAND_IN_RECORD", record, MAX_PATH))
        return;
    wchar_t self[MAX_PATH];
    wchar_t folder[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, folder);
    FILE* file = _wfopen(record, L"a, ccs=UTF-8");
    if (!file)
        return;
    fwprintf(file, L"started %ls %ls in %ls with %ls\n", STAND_IN_VERSION, self, folder, GetCommandLineW());
    fclose(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    recordStart();
    wchar_t stay[4] = L"";
    if (!GetEnvironmentVariableW(L"STAND_IN_STAY", stay, 4) || lstrcmpW(stay, L"1") != 0)
        return 0;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"StandInLauncher";
    RegisterClassW(&windowClass);
    CreateWindowW(L"StandInLauncher", L"Halvora Games", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, NULL, NULL,
                  instance, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
