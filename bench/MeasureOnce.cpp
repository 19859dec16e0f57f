// measure-once: one whole measurement run from the command line, printing
// every report and both results. Used by the benchmarks and, until the
// program's windows exist, by scripts/run.
//
//   measure-once [--upload-bandwidth <Mbit/s>] <download URL> <upload URL> <download connections>
//                [<upload connections> [<second download URL>]]
#include "Measure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PrintReport(int32_t code, int32_t value) {
    const char* name = code == DownloadRate   ? "download"
                       : code == UploadRate   ? "upload"
                       : code == DownloadDone ? "download result"
                       : code == UploadDone   ? "upload result"
                                              : "?";
    printf("%-16s %10.3f Mbit/s\n", name, value / 1000.0);
    fflush(stdout);
    return 0;
}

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
    if (argc < 4) {
        fprintf(stderr,
                "usage: measure-once [--upload-bandwidth <Mbit/s>] <download URL> <upload URL> "
                "<download connections> "
                "[<upload connections> [<second download URL>]]\n");
        return 2;
    }
    job.callback = PrintReport;
    CopyBounded(job.downloadUrl, sizeof job.downloadUrl, 0, argv[1]);
    CopyBounded(job.uploadUrl, sizeof job.uploadUrl, 0, argv[2]);
    job.downloadConnections = atoi(argv[3]);
    job.uploadConnections = argc > 4 ? atoi(argv[4]) : job.downloadConnections;
    if (argc > 5)
        CopyBounded(job.downloadUrl2, sizeof job.downloadUrl2, 0, argv[5]);

    FILETIME created, exited, kernel0, user0, kernel1, user1;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel0, &user0);
    int rc = static_cast<int>(MeasureThread(&job));
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel1, &user1);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    double cpuSeconds = (ticks(kernel1) - ticks(kernel0) + ticks(user1) - ticks(user0)) / 1e7;
    if (rc != 0) {
        fprintf(stderr, "measurement failed: %d\n", rc);
        return 1;
    }
    printf("RESULT download %.3f Mbit/s upload %.3f Mbit/s cpu %.2f s\n", job.downloadMbps,
           job.uploadMbps, cpuSeconds);
    return 0;
}
