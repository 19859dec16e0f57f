// The measurement run (see Measure.h for the overall design).
//
// A phase: set-up (URL split and checked, host resolved, fresh counters), the
// connections started, then up to PhaseSeconds ticks of one second each. A
// tick sums the counters of the phase's connections, turns the bytes moved
// since the previous tick into Mbit/s over the time really elapsed, reports it
// and offers it to the sample store (a second that only catches up on a dip
// before it is offered at a capped rate, see CountedRate). When every
// connection has ended the phase ends after that tick. The run is download, a
// second's pause, then upload.
//
// A tick counts only the connections that were not answered with an error:
// the bytes such a connection moved are no payload of the phase, whichever
// tick its answer came in. A phase ends with a judgement (JudgePhase) from
// what each connection met: measured, or failed and why.
// A phase whose set-up fails (an unusable URL, a host that does not resolve)
// fails as not connected, and the run still reports both results, so the
// window always learns how a test ended.
//
// The download connections are not waited for. Each phase has its own counter
// block, so a download connection still blocked when the upload starts can
// only ever write to the download phase's counters.
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

std::atomic<int32_t> PhaseSeconds{DefaultPhaseSeconds};
std::atomic<int32_t> IsUploadPhase{0};
char CurrentUrl[512];
UrlParts PrimaryUrlParts;
UrlParts SecondaryUrlParts;
uint32_t PrimaryTarget;
uint32_t SecondaryTarget;
char BindAddress0[16];
char BindAddress1[16];

double SampleStore::Samples[SampleCount];

namespace {

// The current phase's block; the store holds one reference on it.
std::atomic<PhaseBlock*> CurrentBlock{nullptr};

constexpr double SampleFloorMbps = 1e-5;

bool UrlUsable(const UrlParts& parts) {
    int port = atoi(parts.port);
    return parts.host[0] != '\0' && parts.path[0] != '\0' && port >= 1 && port <= 65535;
}

bool Resolve(const char* host, uint32_t* address) {
    hostent* answer = gethostbyname(host);
    if (!answer || answer->h_addrtype != AF_INET || !answer->h_addr_list || !answer->h_addr_list[0])
        return false;
    memcpy(address, answer->h_addr_list[0], sizeof *address);
    return true;
}

// Common set-up of both phases. Returns 0, -1 (URL unusable) or -2 (no answer);
// on success *resolved holds the host's first address.
int SetUpPhase(const char* url, int upload, int requested, int* n, uint32_t* resolved) {
    CopyBounded(CurrentUrl, sizeof CurrentUrl, 0, url);
    PhaseSeconds.store(DefaultPhaseSeconds);
    IsUploadPhase.store(upload);
    *n = requested < 0 ? 0 : (requested > MaxConnections ? MaxConnections : requested);
    SampleStore::Reset();
    SplitUrl(CurrentUrl, &PrimaryUrlParts);
    if (!UrlUsable(PrimaryUrlParts))
        return -1;
    if (!Resolve(PrimaryUrlParts.host, resolved))
        return -2;
    return 0;
}

// Copies the process-wide engine state into the phase's block (the one thing
// its connections read) and starts them.
PhaseBlock* StartPhase(const MeasureJob* job, int n, int32_t roundTripMs) {
    PhaseBlock* phase = SampleStore::Current();
    phase->uploadBandwidthMbps = job->uploadBandwidthMbps;
    phase->connections = n;
    phase->fastestConnectMs.store(roundTripMs);
    phase->phaseSeconds = PhaseSeconds.load();
    phase->isUpload = IsUploadPhase.load();
    phase->url = PrimaryUrlParts;
    phase->primaryTarget = PrimaryTarget;
    phase->secondaryTarget = SecondaryTarget;
    CopyBounded(phase->bindAddress0, sizeof phase->bindAddress0, 0, BindAddress0);
    CopyBounded(phase->bindAddress1, sizeof phase->bindAddress1, 0, BindAddress1);
    for (int i = 0; i < n; ++i) StartConnection(phase, i);
    return phase;
}

// The bytes of the phase's payload: what its connections moved, but for those
// answered with an error.
int64_t PhaseBytes(const PhaseBlock* phase, int n) {
    uint64_t total = 0;
    for (int i = 0; i < n; ++i)
        if (!phase->AnsweredWithError(i))
            total += phase->ConnectionBytes[i].load(std::memory_order_relaxed);
    return total > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(total);
}

void Report(const MeasureJob* job, int32_t code, double mbps) {
    if (job->callback)
        job->callback(code, RateToReport(mbps));
}

// The ticks of one phase; returns the tick counter at the end of the loop.
int RunTicks(const MeasureJob* job, PhaseBlock* phase, int n, int32_t code) {
    bool started = false;
    double beforeDip = -1.0, previous = -1.0;
    DWORD lastTime = 0;
    uint64_t seen[MaxConnections] = {};
    int tick = 0;
    while (tick < PhaseSeconds.load()) {
        if (!started) {
            lastTime = timeGetTime();
            started = true;
        }
        Sleep(1000);
        uint64_t moved = 0;
        int done = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t bytes = phase->ConnectionBytes[i].load(std::memory_order_relaxed);
            if (!phase->AnsweredWithError(i))
                moved += bytes - seen[i];
            seen[i] = bytes;
            if (phase->ConnectionFinished[i].load(std::memory_order_acquire) == 1)
                ++done;
        }
        DWORD now = timeGetTime();
        // The clock wraps every 49.7 days: the unsigned difference stays right.
        uint64_t micros = static_cast<uint64_t>(static_cast<DWORD>(now - lastTime)) * 1000u;
        double rate = 0.0;
        if (micros > 0)
            rate =
                static_cast<double>(moved) * 8.0 * RateOverheadFactor / static_cast<double>(micros);
        const double counted = CountedRate(beforeDip, previous, rate);
        beforeDip = previous;
        previous = rate;
        Report(job, code, counted);
        SampleStore::Insert(counted);
        lastTime = now;
        if (done == n)
            break;
        ++tick;
    }
    return tick;
}

// A phase that could not start: it failed to connect, with a result of 0.
void FailUnstarted(MeasureJob* job, bool upload) {
    (upload ? job->uploadMbps : job->downloadMbps) = 0.0;
    (upload ? job->uploadFailure : job->downloadFailure).store(PhaseNotConnected);
    Report(job, upload ? UploadDone : DownloadDone, 0.0);
}

// Ends a phase: its result (0.0 when it failed), its bytes, its judgement,
// then its report.
void EndPhase(MeasureJob* job, const PhaseBlock* phase, int n, int ticks, bool upload) {
    const double average = SampleStore::Average();
    const PhaseJudgement judgement = JudgePhase(*phase, upload, ticks, average);
    const double result = judgement.failure == PhaseMeasured ? average : 0.0;
    (upload ? job->uploadBytes : job->downloadBytes).store(PhaseBytes(phase, n));
    (upload ? job->uploadStatus : job->downloadStatus).store(judgement.status);
    (upload ? job->uploadFailure : job->downloadFailure).store(judgement.failure);
    (upload ? job->uploadMbps : job->downloadMbps) = result;
    Report(job, upload ? UploadDone : DownloadDone, result);
}

// The error status most of the connections were answered with (the first
// met of equals), or StatusNone when none was.
int32_t MostAnsweredError(const PhaseBlock& phase, int n) {
    int32_t most = StatusNone;
    int mostCount = 0;
    for (int i = 0; i < n; ++i) {
        if (!phase.AnsweredWithError(i))
            continue;
        const int32_t status = phase.met[i].status.load();
        int count = 0;
        for (int j = i; j < n; ++j) count += phase.met[j].status.load() == status;
        if (count > mostCount) {
            most = status;
            mostCount = count;
        }
    }
    return most;
}

}  // namespace

PhaseJudgement JudgePhase(const PhaseBlock& phase, bool upload, int ticks, double average) {
    const int n = std::min(std::max(phase.connections, 0), MaxConnections);
    bool connected = false, carried = false, cut = false;
    for (int i = 0; i < n; ++i) {
        connected = connected || phase.met[i].connected.load() != 0;
        if (phase.AnsweredWithError(i))
            continue;
        carried = carried || phase.ConnectionBytes[i].load() > 0;
        cut = cut || phase.met[i].endedByServer.load() != 0;
    }
    const bool timed = !upload || ticks >= MinimumGoodSeconds;
    if (carried && timed && average >= UsableRateFloorMbps)
        return {PhaseMeasured, 0};
    if (!connected)
        return {PhaseNotConnected, 0};
    // Error pages, however many bytes they took, are no measurement; they
    // say why only when no connection carried payload.
    const int32_t error = carried ? StatusNone : MostAnsweredError(phase, n);
    if (error != StatusNone)
        return {PhaseHttpError, error};
    return {cut ? PhaseCut : PhaseStalled, 0};
}

int32_t RateToReport(double mbps) {
    double kbps = std::trunc(mbps * 1000.0);
    if (!(kbps == kbps))
        return 0;  // NaN
    if (kbps >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (kbps <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(kbps);
}

double CountedRate(double beforeDip, double previous, double rate) {
    if (beforeDip < 0.0 || previous < 0.0 || !(previous < beforeDip) || !(rate > beforeDip))
        return rate;
    const double pairMean = (previous + rate) / 2.0;
    return std::min(rate, std::max(beforeDip, pairMean));
}

void SampleStore::Reset() {
    for (double& s : Samples) s = 0.0;
    PhaseBlock* fresh = new (std::nothrow) PhaseBlock();
    if (!fresh) {
        // Out of memory: keep the old block; zeroing it is the best left to do.
        PhaseBlock* keep = Current();
        for (int i = 0; i < MaxConnections; ++i) keep->ClearEntry(i);
        return;
    }
    PhaseBlock* old = CurrentBlock.exchange(fresh);
    if (old) {
        old->retired.store(1);
        old->Release();
    }
}

PhaseBlock* SampleStore::Current() {
    PhaseBlock* block = CurrentBlock.load();
    if (!block) {
        Reset();
        block = CurrentBlock.load();
    }
    return block;
}

void SampleStore::Insert(double x) {
    int smallest = 0;
    for (int i = 1; i < SampleCount; ++i)
        if (Samples[i] < Samples[smallest])
            smallest = i;
    if (x > Samples[smallest])
        Samples[smallest] = x;
}

double SampleStore::Average() {
    double sum = 0.0;
    int count = 0;
    for (double s : Samples) {
        if (s > SampleFloorMbps) {
            sum += s;
            ++count;
        }
    }
    return count >= MinimumGoodSeconds ? sum / count : 0.0;
}

unsigned __stdcall MeasureThread(void* param) {
    auto* job = static_cast<MeasureJob*>(param);
    if (!job)
        return static_cast<unsigned>(-1);
    job->downloadBytes.store(0);
    job->uploadBytes.store(0);
    for (auto* field :
         {&job->downloadFailure, &job->uploadFailure, &job->downloadStatus, &job->uploadStatus})
        field->store(0);
    WSADATA wsa;
    WSAStartup(0x202, &wsa);

    // Download phase.
    int n = 0;
    uint32_t address = 0;
    int rc = SetUpPhase(job->downloadUrl, 0, job->downloadConnections, &n, &address);
    if (rc != 0) {
        // The upload goes to the download's servers: it has none either.
        FailUnstarted(job, false);
        FailUnstarted(job, true);
        return static_cast<unsigned>(rc);
    }
    PrimaryTarget = SecondaryTarget = address;

    // A second server takes connections 8 and above; any failure here leaves
    // them on the primary server, silently.
    if (job->downloadUrl2[0] != '\0') {
        SplitUrl(job->downloadUrl2, &SecondaryUrlParts);
        uint32_t second = 0;
        if (SecondaryUrlParts.host[0] != '\0' && SecondaryUrlParts.path[0] != '\0' &&
            atoi(SecondaryUrlParts.port) > 0 && Resolve(SecondaryUrlParts.host, &second))
            SecondaryTarget = second;
    }

    PhaseBlock* phase = StartPhase(job, n, -1);
    int ticks = RunTicks(job, phase, n, DownloadRate);
    const int32_t roundTripMs = phase->fastestConnectMs.load();
    EndPhase(job, phase, n, ticks, false);

    Sleep(1000);

    // Upload phase: the host must resolve, but the connections go to the
    // servers of the download phase (both URLs of a server share its host).
    rc = SetUpPhase(job->uploadUrl, 1, job->uploadConnections, &n, &address);
    if (rc != 0) {
        FailUnstarted(job, true);
        return static_cast<unsigned>(rc);
    }
    phase = StartPhase(job, n, roundTripMs);
    ticks = RunTicks(job, phase, n, UploadRate);
    EndPhase(job, phase, n, ticks, true);
    return 0;
}
