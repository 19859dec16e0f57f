// take-pictures: the pictures of the README, taken of the running program.
//
//   take-pictures <output folder>
//
// scripts/pictures starts rateprobe.exe against the demo services and then
// this program beside it, in the same Wine session. It finds the main window,
// drives it as a keyboard user would (keys posted to the program's windows,
// which its own loop dispatches) and reads back from the screen what the
// window shows at each step: the start page, a test running, the result with
// its verdict, and the settings dialog with the focus on a bandwidth field.
// Each picture is the main window's rectangle as a PNG. It waits by the
// clock, since another process's controls cannot be asked; the times suit
// the demo services, where a test takes about 32 seconds.
#include <windows.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND WaitForWindow(const char* className, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 100) {
        if (HWND found = FindWindowA(className, nullptr))
            if (IsWindowVisible(found))
                return found;
        Sleep(100);
    }
    return nullptr;
}

void PostKey(HWND window, WPARAM key) {
    PostMessageA(window, WM_KEYDOWN, key, 0x00000001);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
    Sleep(300);
}

// The screen where the window is, as the display shows it (the dialog
// over the main window included).
bool Picture(HWND window, const std::string& file) {
    RECT rc;
    if (!GetWindowRect(window, &rc))
        return false;
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool done = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
        const unsigned char* bgra = static_cast<const unsigned char*>(bits);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
        done = stbi_write_png(file.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    printf("%s %s\n", done ? "wrote" : "could not write", file.c_str());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: take-pictures <output folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "\\";
    HWND main = WaitForWindow("rateprobe", 30000);
    if (main == nullptr) {
        fprintf(stderr, "take-pictures: the program's window did not show\n");
        return 1;
    }
    // The account lookup and the side panel's figures.
    Sleep(4000);
    bool ok = Picture(main, folder + "start-page.png");

    // Tab reaches the start button, Space starts the test.
    PostKey(main, VK_TAB);
    PostKey(main, VK_SPACE);
    Sleep(6000);
    ok = Picture(main, folder + "test-running.png") && ok;

    Sleep(34000);
    ok = Picture(main, folder + "result.png") && ok;

    // From "重新测速" the tab order goes on to the download tab and the
    // settings button; Space opens the dialog, Tab goes on to a field.
    PostKey(main, VK_TAB);
    PostKey(main, VK_TAB);
    PostKey(main, VK_SPACE);
    HWND dialog = WaitForWindow("UserInfo", 5000);
    if (dialog == nullptr) {
        fprintf(stderr, "take-pictures: the settings dialog did not open\n");
        ok = false;
    } else {
        Sleep(500);
        PostKey(dialog, VK_TAB);
        Sleep(500);
        ok = Picture(main, folder + "settings.png") && ok;
        PostKey(dialog, VK_ESCAPE);
        Sleep(500);
    }
    PostMessageA(main, WM_COMMAND, 250, 0);
    return ok ? 0 : 1;
}
