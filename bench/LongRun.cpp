// long-run: whole measurement runs one after another in one process, so a
// leak of memory, threads or handles shows as growth from run to run.
//
//   long-run [--upload-bandwidth <Mbit/s>] <download URL> <upload URL> <download connections>
//            <upload connections> <runs>
//
// After each run it waits two seconds (the run's connections close their
// sockets and end), prints "RUN <n> ..." and holds still for one more second,
// in which bench/rig reads the process's memory, threads and descriptors from
// the Linux side (under Wine the Windows counters of private bytes and
// handles read 0). The line itself carries the process's handle count from
// the system's handle table (NtQuerySystemInformation, class 16), which
// Wine's server answers too.
#include "Measure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD SettleMs = 2000;

struct HandleEntry {
    ULONG ownerPid;
    UCHAR objectType;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// This process's entries in the system's handle table; -1 when unreadable.
long HandleCount() {
    static QueryFn query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return -1;
    std::vector<char> buffer(1 << 20);
    for (int tries = 0; tries < 8; ++tries) {
        ULONG needed = 0;
        LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
            long mine = 0;
            const DWORD self = GetCurrentProcessId();
            for (ULONG i = 0; i < table->count; ++i)
                if (table->entries[i].ownerPid == self)
                    ++mine;
            return mine;
        }
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    }
    return -1;
}
constexpr DWORD ReadingMs = 1000;

}  // namespace

int main(int argc, char** argv) {
    static MeasureJob job{};
    // The contracted upload rate, as the main window passes it; without it
    // the upload connections keep their small fixed send buffer.
    if (argc > 2 && strcmp(argv[1], "--upload-bandwidth") == 0) {
        job.uploadBandwidthMbps = atof(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 6) {
        fprintf(stderr,
                "usage: long-run [--upload-bandwidth <Mbit/s>] <download URL> <upload URL> "
                "<download connections> "
                "<upload connections> <runs>\n");
        return 2;
    }
    CopyBounded(job.downloadUrl, sizeof job.downloadUrl, 0, argv[1]);
    CopyBounded(job.uploadUrl, sizeof job.uploadUrl, 0, argv[2]);
    job.downloadConnections = atoi(argv[3]);
    job.uploadConnections = atoi(argv[4]);
    const int runs = atoi(argv[5]);

    printf("START handles %ld\n", HandleCount());
    fflush(stdout);
    Sleep(ReadingMs);
    int failures = 0;
    for (int i = 1; i <= runs; ++i) {
        job.downloadMbps = job.uploadMbps = 0.0;
        int rc = static_cast<int>(MeasureThread(&job));
        if (rc != 0)
            ++failures;
        Sleep(SettleMs);
        printf("RUN %d rc %d download %.3f upload %.3f handles %ld\n", i, rc, job.downloadMbps,
               job.uploadMbps, HandleCount());
        fflush(stdout);
        Sleep(ReadingMs);
    }
    printf("END\n");
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
