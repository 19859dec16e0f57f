// The program's entry: one instance only, then the main window, run modally
// until it closes. The word "debug" anywhere on the command line turns on the
// debug log (and the self-starting tests of the debug mode).
//
// The program ends here, once the window has gone, and only here for the
// window's part: every way it closes (its close button, WM_CLOSE, command
// 250, a close while the settings dialog or a message box runs its own loop
// inside the window's) ends the modal loop, so the end needs no hook in each
// of them and comes only after the window's code has returned. EndProgram
// stops the measurement, the reports and the lookups, waits a short while for
// their threads, and ends the process without leaving its teardown to run
// under a thread still inside a transfer.
#include "UICommon.h"

#include "UIControlTags.h"
#include "UIManager.h"

#include "EngineConfig.h"
#include "Transfers.h"

#include "ModuleInfo.h"
#include "UIFrame.h"

#include <clocale>
#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (HWND running = FindWindowA("rateprobe", "汀岚网探")) {
        // What the user last had in front comes forward: the settings
        // dialog or a message box when one is open (the main window is
        // disabled behind it and takes no keys), else the main window. A
        // window shown anew would come up over its own dialog: only a
        // minimised one is restored, and its dialog comes back with it.
        if (IsIconic(running) || !IsWindowVisible(running))
            ShowWindow(running, SW_SHOWNORMAL);
        HWND front = GetLastActivePopup(running);
        if (front == nullptr || !IsWindowVisible(front) || !IsWindowEnabled(front))
            front = running;
        SetForegroundWindow(front);
        return 0;
    }
    const char* commandLine = GetCommandLineA();
    // std::locale("") throws under MinGW; the C locale call does the same job.
    setlocale(LC_ALL, "");
    SetCurrentDirectoryA(ModuleDirectory().c_str());
    ProbeUI::CManagerUI::SetInstance(instance);
    ProbeUI::CManagerUI::SetResourcePath(ProbeUI::CManagerUI::GetModuleFolder());
    ProbeUI::RegisterControlTags();

    UIFrame frame;
    frame.Create(nullptr, "汀岚网探", 0x10CE0000, 0);
    if (commandLine != nullptr && strstr(commandLine, "debug") != nullptr)
        DebugMode.store(1);
    frame.CenterWindow();
    frame.ShowModal();
    EndProgram(0);
}
