// The measurement run (see Measure.h for the overall design).
//
// A phase: set-up (URL split and checked, host resolved, fresh counters), the
// connections started, then up to PhaseSeconds ticks, one at the end of each
// second of the phase's clock. The seconds are the connections' own: each
// connection spreads what it counts over the time since its last count into
// the phase's one-second slots (PhaseBlock::CountCrossed), so a second holds
// what crossed in it, not what a connection happened to count in it; a
// tick's reading of bursty counters would make the seconds jump from high to
// low, and the ten best of them read high. A tick reports the second just
// ended from the connections that count so far; bytes a connection has not
// yet counted reach it only in the phase's result. When every connection has
// ended the phase ends after that tick.
//
// The phase's end waits, within PhaseEndWaitMs, for its connections to stop
// by their own clocks, so an answer or the bytes of their last moments are
// not missed. Then the one rule for what a connection counts is applied once
// (TallyPhase): each second of the result is made again from the connections
// that count, the phase's bytes are theirs, and the phase is judged
// (JudgePhase): measured, or failed and why. A connection answered with an
// error in the phase's last second thus counts as little as one answered at
// once. The run is download, a second's pause, then upload.
//
// A phase whose set-up fails (an unusable URL, a host that does not resolve)
// fails as not connected, and the run still reports both results, so the
// window always learns how a test ended.
//
// A download connection stuck past the wait is not waited for further. Each
// phase has its own counter block, so a download connection still blocked
// when the upload starts can only ever write to the download phase's
// counters.
//
// The run holds a TransferThread for all of its length and sleeps only
// through StopAwareSleep: once the program's end stops the transfers, it
// returns at its next step, reporting nothing more, and starts nothing new.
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
constexpr int RunStopped = -3;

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
    phase->startMs = timeGetTime();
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

void Report(const MeasureJob* job, int32_t code, double mbps) {
    if (job->callback)
        job->callback(code, RateToReport(mbps));
}

// Which connections count as the ticks go: those not answered with an error
// so far. Only what the live reports show comes from this.
void CountingNow(const PhaseBlock* phase, int n, bool* counts) {
    for (int i = 0; i < n; ++i) counts[i] = phase->Counts(i);
}

// Waits for the end of second t of the phase's clock; false when the
// program's end stopped the run meanwhile. A tick that comes late (a busy
// machine) only reads its second later.
bool SleepToEndOfSecond(const PhaseBlock* phase, int t) {
    const DWORD end = phase->startMs + static_cast<DWORD>(t + 1) * 1000u;
    const auto left = static_cast<int32_t>(end - timeGetTime());
    return StopAwareSleep(left > 0 ? static_cast<DWORD>(left) : 0);
}

// The ticks of one phase; returns the tick counter at the end of the loop,
// or -1 when the program's end stopped the run.
int RunTicks(const MeasureJob* job, PhaseBlock* phase, int n, int32_t code,
             PhaseSecondsRecord* record) {
    double beforeDip = -1.0, previous = -1.0;
    const int seconds = std::min(std::max(phase->phaseSeconds, 0), MaxPhaseSeconds);
    int tick = 0;
    while (tick < seconds) {
        const int t = record->seconds;
        if (!SleepToEndOfSecond(phase, t))
            return -1;
        int done = 0;
        for (int i = 0; i < n; ++i)
            done += phase->ConnectionFinished[i].load(std::memory_order_acquire) == 1;
        ReadSeconds(*phase, n, t + 1, record);
        bool counts[MaxConnections];
        CountingNow(phase, n, counts);
        const double rate = SecondRate(*record, t, counts, n);
        Report(job, code, CountedRate(beforeDip, previous, rate));
        beforeDip = previous;
        previous = rate;
        if (done == n)
            break;
        ++tick;
    }
    return tick;
}

// A connection's own clock starts once its request has gone, so on a working
// line it stops a connect and a round trip after the phase's last tick; the
// phase waits that long for it, and no longer for one blocked on a server
// gone quiet (its time-out is ConnectionTimeoutMs). False when the program's
// end stopped the run meanwhile.
constexpr DWORD PhaseEndWaitMs = 1000;
constexpr DWORD PhaseEndPollMs = 10;

bool WaitForConnections(const PhaseBlock* phase, int n) {
    const DWORD start = timeGetTime();
    for (;;) {
        int done = 0;
        for (int i = 0; i < n; ++i)
            done += phase->ConnectionFinished[i].load(std::memory_order_acquire) == 1;
        if (done == n || timeGetTime() - start >= PhaseEndWaitMs)
            return !TransfersStopping();
        if (!StopAwareSleep(PhaseEndPollMs))
            return false;
    }
}

// A phase that could not start: it failed to connect, with a result of 0.
void FailUnstarted(MeasureJob* job, bool upload) {
    (upload ? job->uploadMbps : job->downloadMbps) = 0.0;
    (upload ? job->uploadFailure : job->downloadFailure).store(PhaseNotConnected);
    Report(job, upload ? UploadDone : DownloadDone, 0.0);
}

// Ends a phase once its connections have stopped: its tally, result (0.0
// when it failed), bytes and judgement, then its report.
void EndPhase(MeasureJob* job, const PhaseBlock* phase, const PhaseSecondsRecord& record, int ticks,
              bool upload) {
    const PhaseTally tally = TallyPhase(*phase);
    const double average = PhaseResult(record, tally);
    const PhaseJudgement judgement = JudgePhase(tally, upload, ticks, average);
    const double result = judgement.failure == PhaseMeasured ? average : 0.0;
    (upload ? job->uploadBytes : job->downloadBytes).store(tally.bytes);
    (upload ? job->uploadStatus : job->downloadStatus).store(judgement.status);
    (upload ? job->uploadFailure : job->downloadFailure).store(judgement.failure);
    (upload ? job->uploadMbps : job->downloadMbps) = result;
    Report(job, upload ? UploadDone : DownloadDone, result);
}

// Runs a started phase to its report; false when the program's end stopped it.
bool RunPhase(MeasureJob* job, PhaseBlock* phase, int n, bool upload) {
    PhaseSecondsRecord record;
    const int ticks = RunTicks(job, phase, n, upload ? UploadRate : DownloadRate, &record);
    if (ticks < 0 || !WaitForConnections(phase, n))
        return false;
    // The seconds once the connections have made their last counts.
    ReadSeconds(*phase, n, record.seconds, &record);
    EndPhase(job, phase, record, ticks, upload);
    return true;
}

}  // namespace

void ReadSeconds(const PhaseBlock& phase, int n, int seconds, PhaseSecondsRecord* record) {
    record->seconds = std::min(std::max(seconds, 0), MaxPhaseSeconds);
    for (int t = 0; t < record->seconds; ++t)
        for (int i = 0; i < n && i < MaxConnections; ++i)
            record->bytes[t][i] = phase.SecondBytes[t][i].load(std::memory_order_relaxed);
}

PhaseTally TallyPhase(const PhaseBlock& phase) {
    PhaseTally tally;
    const int n = std::min(std::max(phase.connections, 0), MaxConnections);
    tally.connections = n;
    uint64_t bytes = 0;
    int32_t errors[MaxConnections];
    int errorCount = 0;
    for (int i = 0; i < n; ++i) {
        tally.connected = tally.connected || phase.met[i].connected.load() != 0;
        tally.counts[i] = phase.Counts(i);
        if (!tally.counts[i]) {
            errors[errorCount++] = phase.met[i].status.load();
            continue;
        }
        const uint64_t moved = phase.ConnectionBytes[i].load();
        bytes += moved;
        tally.carried = tally.carried || moved > 0;
        tally.cut = tally.cut || phase.met[i].endedByServer.load() != 0;
    }
    tally.bytes =
        bytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
    // The error status most of them met (the first met of equals).
    int mostCount = 0;
    for (int e = 0; e < errorCount; ++e) {
        const int count = static_cast<int>(std::count(errors + e, errors + errorCount, errors[e]));
        if (count > mostCount) {
            tally.error = errors[e];
            mostCount = count;
        }
    }
    return tally;
}

double SecondRate(const PhaseSecondsRecord& record, int t, const bool* counts, int n) {
    if (t < 0 || t >= record.seconds || t >= MaxPhaseSeconds)
        return 0.0;
    uint64_t moved = 0;
    for (int i = 0; i < n && i < MaxConnections; ++i)
        if (counts[i])
            moved += record.bytes[t][i];
    // Bytes of one second, in Mbit/s.
    return static_cast<double>(moved) * 8.0 * RateOverheadFactor / 1e6;
}

double PhaseResult(const PhaseSecondsRecord& record, const PhaseTally& tally) {
    SampleStore::ClearSamples();
    double beforeDip = -1.0, previous = -1.0;
    for (int t = 0; t < record.seconds && t < MaxPhaseSeconds; ++t) {
        const double rate = SecondRate(record, t, tally.counts, tally.connections);
        SampleStore::Insert(CountedRate(beforeDip, previous, rate));
        beforeDip = previous;
        previous = rate;
    }
    return SampleStore::Average();
}

PhaseJudgement JudgePhase(const PhaseTally& tally, bool upload, int ticks, double average) {
    const bool timed = !upload || ticks >= MinimumGoodSeconds;
    if (tally.carried && timed && average >= UsableRateFloorMbps)
        return {PhaseMeasured, 0};
    if (!tally.connected)
        return {PhaseNotConnected, 0};
    // Error pages, however many bytes they took, are no measurement; they
    // say why only when no connection carried payload.
    if (!tally.carried && tally.error != StatusNone)
        return {PhaseHttpError, tally.error};
    return {tally.cut ? PhaseCut : PhaseStalled, 0};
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

void SampleStore::ClearSamples() {
    for (double& s : Samples) s = 0.0;
}

void SampleStore::Reset() {
    ClearSamples();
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
    const TransferThread running;
    auto* job = static_cast<MeasureJob*>(param);
    if (!job)
        return static_cast<unsigned>(-1);
    job->downloadBytes.store(0);
    job->uploadBytes.store(0);
    for (auto* field :
         {&job->downloadFailure, &job->uploadFailure, &job->downloadStatus, &job->uploadStatus})
        field->store(0);
    if (TransfersStopping())
        return static_cast<unsigned>(RunStopped);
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
    if (!RunPhase(job, phase, n, false))
        return static_cast<unsigned>(RunStopped);
    const int32_t roundTripMs = phase->fastestConnectMs.load();

    if (!StopAwareSleep(1000))
        return static_cast<unsigned>(RunStopped);

    // Upload phase: the host must resolve, but the connections go to the
    // servers of the download phase (both URLs of a server share its host).
    rc = SetUpPhase(job->uploadUrl, 1, job->uploadConnections, &n, &address);
    if (rc != 0) {
        FailUnstarted(job, true);
        return static_cast<unsigned>(rc);
    }
    phase = StartPhase(job, n, roundTripMs);
    if (!RunPhase(job, phase, n, true))
        return static_cast<unsigned>(RunStopped);
    return 0;
}
