// startup-bench: time from process start to the first full paint of the
// program's main window, beside a minimal one-window program, taken in turns.
//
//   startup-bench <program.exe> <minimal-window.exe> [runs] [hold port]
//
// How a paint is seen: the window's pixels are read back from the screen
// (BitBlt from the screen DC, the way a user's eye would see them), every
// few milliseconds from the moment CreateProcess is called, and each read
// that differs from the one before is kept with its time. Once the window
// has settled (1.9 s after it was first seen), the first kept read that
// equals the last one is the start's first full paint.
//
// Some pixels are left out of that comparison: those that differ between
// reads of settled windows, learnt first from three starts of each program
// read twice each (the loading animation, the processor load, the free
// memory). They are left out in whole 8-pixel tiles with a tile of margin,
// and with the 48 pixels before them on their line, where a label's caption
// stands: the processor load takes 100 ms to sample and follows the first
// paint, so neither it nor its caption counts.
//
// The program's account lookup is sent to a port of ours that accepts and
// never answers (hold port, default 12399; the caller points the program's
// web service there), so the account box shows "looking up" for the first
// three seconds of every start, as it does on a slow network.
//
// Prints each start's time, then the median, mean, minimum and maximum per
// program and the program's own share: its median less the minimal one's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Tile = 8;
constexpr int LearningStarts = 3;
// A value that changes from start to start is left out with the caption
// before it on its line ("负载  12.3%": the load follows the first paint).
constexpr int CaptionTiles = 6;
constexpr DWORD WindowWaitMs = 15000;
constexpr DWORD SettleMs = 1200;     // after the window is first seen
constexpr DWORD SecondReadMs = 700;  // between the two settled reads

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The window's pixels as the screen shows them; false while it has no size.
bool ReadWindow(HWND window, Image* out) {
    RECT r;
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib != nullptr) {
        HGDIOBJ old = SelectObject(memory, dib);
        ok = BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
        GdiFlush();
        if (ok) {
            out->width = w;
            out->height = h;
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            out->pixels.assign(p, p + static_cast<size_t>(w) * h);
            for (uint32_t& c : out->pixels) c &= 0xFFFFFF;
        }
        SelectObject(memory, old);
        DeleteObject(dib);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

struct Reference {
    Image settled;
    std::vector<uint8_t> volatileTile;  // per tile: 1 = left out
    int tilesX = 0, tilesY = 0;
};

void MarkDifferences(Reference* ref, const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height)
        return;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            size_t i = static_cast<size_t>(y) * a.width + x;
            if (a.pixels[i] == b.pixels[i])
                continue;
            int tx = x / Tile, ty = y / Tile;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -CaptionTiles; dx <= 1; ++dx) {
                    int cx = tx + dx, cy = ty + dy;
                    if (cx >= 0 && cy >= 0 && cx < ref->tilesX && cy < ref->tilesY)
                        ref->volatileTile[static_cast<size_t>(cy) * ref->tilesX + cx] = 1;
                }
        }
}

// Pixels outside the left-out tiles that differ between two reads of the
// window; -1 when the sizes differ.
long Mismatches(const Reference& ref, const Image& settled, const Image& img) {
    if (img.width != settled.width || img.height != settled.height ||
        img.width != ref.settled.width || img.height != ref.settled.height)
        return -1;
    long n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (ref.volatileTile[static_cast<size_t>(y / Tile) * ref.tilesX + x / Tile])
                continue;
            size_t i = static_cast<size_t>(y) * img.width + x;
            if (img.pixels[i] != settled.pixels[i])
                ++n;
        }
    return n;
}

struct Started {
    PROCESS_INFORMATION pi = {};
    double t0 = 0;
    FILETIME wall0 = {};  // the wall clock at t0
};

uint64_t Ticks(const FILETIME& f) {
    return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

// Seconds from CreateProcess to the moment the system records the process
// as created (the rest is the process's own start: loading and WinMain).
double CreatedAfter(const Started& s) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(s.pi.hProcess, &created, &exited, &kernel, &user))
        return -1;
    return (static_cast<double>(Ticks(created)) - static_cast<double>(Ticks(s.wall0))) / 1e7;
}

bool Start(const std::string& path, Started* s) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string command = "\"" + path + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    GetSystemTimePreciseAsFileTime(&s->wall0);
    s->t0 = Now();
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &s->pi) != 0;
}

HWND VisibleWindow(const char* className, DWORD processId) {
    HWND w = FindWindowA(className, nullptr);
    DWORD owner = 0;
    if (w != nullptr)
        GetWindowThreadProcessId(w, &owner);
    return (w != nullptr && owner == processId && IsWindowVisible(w)) ? w : nullptr;
}

void Stop(Started* s, const char* className) {
    if (HWND w = FindWindowA(className, nullptr))
        PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(s->pi.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(s->pi.hProcess, 1);
        WaitForSingleObject(s->pi.hProcess, 5000);
    }
    CloseHandle(s->pi.hProcess);
    CloseHandle(s->pi.hThread);
    Sleep(300);  // let the system settle between starts
}

bool Learn(const std::string& path, const char* className, Reference* ref) {
    std::vector<Image> reads;
    for (int start = 0; start < LearningStarts; ++start) {
        Started s;
        if (!Start(path, &s))
            return false;
        HWND w = nullptr;
        while (!(w = VisibleWindow(className, s.pi.dwProcessId)) &&
               Now() - s.t0 < WindowWaitMs / 1000.0)
            Sleep(5);
        if (w == nullptr) {
            Stop(&s, className);
            return false;
        }
        Sleep(SettleMs);
        Image a, b;
        bool ok = ReadWindow(w, &a);
        Sleep(SecondReadMs);
        ok = ok && ReadWindow(w, &b);
        Stop(&s, className);
        if (!ok)
            return false;
        reads.push_back(a);
        reads.push_back(b);
    }
    ref->settled = reads.back();
    ref->tilesX = (ref->settled.width + Tile - 1) / Tile;
    ref->tilesY = (ref->settled.height + Tile - 1) / Tile;
    ref->volatileTile.assign(static_cast<size_t>(ref->tilesX) * ref->tilesY, 0);
    for (size_t i = 0; i + 1 < reads.size(); ++i)
        for (size_t j = i + 1; j < reads.size(); ++j) MarkDifferences(ref, reads[i], reads[j]);
    long left = std::count(ref->volatileTile.begin(), ref->volatileTile.end(), 1);
    printf("%s: settled window %dx%d, %ld of %zu tiles left out\n", className, ref->settled.width,
           ref->settled.height, left, ref->volatileTile.size());
    return true;
}

// Seconds from CreateProcess to the first full paint; < 0 when none came.
// Every read that differs from the one before is kept with its time; once the
// window has settled, the first kept read that equals the last one (outside
// the left-out tiles) is the first full paint. Comparing with this start's own
// settled window keeps texts that differ from start to start (the free
// memory) from counting against it.
double TimeFirstPaint(const std::string& path, const char* className, const Reference& ref,
                      double* firstSeen, double* created) {
    Started s;
    if (!Start(path, &s))
        return -1;
    *created = CreatedAfter(s);
    *firstSeen = -1;
    struct Kept {
        double t;
        Image img;
    };
    std::vector<Kept> kept;
    Image img;
    while (Now() - s.t0 < WindowWaitMs / 1000.0) {
        HWND w = VisibleWindow(className, s.pi.dwProcessId);
        if (w != nullptr) {
            double t = Now();
            if (*firstSeen < 0)
                *firstSeen = t - s.t0;
            else if (t - s.t0 > *firstSeen + (SettleMs + SecondReadMs) / 1000.0)
                break;
            // The read began at t: what it shows was there by then.
            if (ReadWindow(w, &img) && (kept.empty() || kept.back().img.pixels != img.pixels))
                kept.push_back({t - s.t0, img});
        }
        Sleep(1);
    }
    Stop(&s, className);
    if (kept.empty())
        return -1;
    const Image& settled = kept.back().img;
    for (const Kept& k : kept)
        if (Mismatches(ref, settled, k.img) == 0)
            return k.t;
    return -1;
}

struct Summary {
    double median, mean, low, high;
};

Summary Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Summary s{};
    if (v.empty())
        return s;
    size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    for (double x : v) s.mean += x;
    s.mean /= n;
    s.low = v.front();
    s.high = v.back();
    return s;
}

// Accepts the program's lookups and keeps them waiting.
DWORD WINAPI HoldConnections(void* argument) {
    SOCKET listener = reinterpret_cast<SOCKET>(argument);
    std::vector<SOCKET> held;
    for (;;) {
        SOCKET c = accept(listener, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            return 0;
        held.push_back(c);
    }
}

bool StartHolding(int port) {
    WSADATA wsa;
    if (WSAStartup(0x202, &wsa) != 0)
        return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(s, 64) != 0)
        return false;
    HANDLE t = CreateThread(nullptr, 0, HoldConnections, reinterpret_cast<void*>(s), 0, nullptr);
    if (t == nullptr)
        return false;
    CloseHandle(t);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: startup-bench <program.exe> <minimal-window.exe> [runs] [hold port]\n");
        return 2;
    }
    const std::string program = argv[1], minimal = argv[2];
    const int runs = argc > 3 ? atoi(argv[3]) : 10;
    const int port = argc > 4 ? atoi(argv[4]) : 12399;
    if (!StartHolding(port)) {
        fprintf(stderr, "cannot hold port %d\n", port);
        return 1;
    }
    const char* programClass = "rateprobe";
    const char* minimalClass = "minimal-window";
    Reference programRef, minimalRef;
    if (!Learn(program, programClass, &programRef) || !Learn(minimal, minimalClass, &minimalRef)) {
        fprintf(stderr, "a program did not show its window\n");
        return 1;
    }
    std::vector<double> programTimes, minimalTimes;
    for (int i = 0; i < runs; ++i) {
        double seenP, seenM, createdP, createdM;
        double p = TimeFirstPaint(program, programClass, programRef, &seenP, &createdP);
        double m = TimeFirstPaint(minimal, minimalClass, minimalRef, &seenM, &createdM);
        printf(
            "start %2d: program %.3f s (created %.3f, window seen %.3f), "
            "minimal %.3f s (created %.3f, seen %.3f)\n",
            i + 1, p, createdP, seenP, m, createdM, seenM);
        fflush(stdout);
        if (p >= 0)
            programTimes.push_back(p);
        if (m >= 0)
            minimalTimes.push_back(m);
    }
    Summary p = Summarise(programTimes), m = Summarise(minimalTimes);
    printf("RESULT program median %.3f mean %.3f min %.3f max %.3f (%zu of %d)\n", p.median, p.mean,
           p.low, p.high, programTimes.size(), runs);
    printf("RESULT minimal median %.3f mean %.3f min %.3f max %.3f (%zu of %d)\n", m.median, m.mean,
           m.low, m.high, minimalTimes.size(), runs);
    printf("RESULT share median %.3f mean %.3f\n", p.median - m.median, p.mean - m.mean);
    return programTimes.size() == static_cast<size_t>(runs) &&
                   minimalTimes.size() == static_cast<size_t>(runs)
               ? 0
               : 1;
}
