// The program's entry: one instance only, then the main window, run modally
// until it closes. The word "debug" anywhere on the command line turns on the
// debug log (and the self-starting tests of the debug mode).
#include "UICommon.h"

#include "UIControlTags.h"
#include "UIManager.h"

#include "EngineConfig.h"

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
    return 0;
}
