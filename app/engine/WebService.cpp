#include "WebService.h"

#include "EngineConfig.h"
#include "EngineText.h"
#include "TextCipher.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

char ServerAnswer[ServerAnswerSize];

namespace {

constexpr long LookupTimeoutMs = 3000;
constexpr unsigned LookupUrlSize = ConfigTextSize + 128;
// Room for the longest result query: every value escaped to three times its
// length, and numbers however large, never cut.
constexpr unsigned UploadUrlSize = 4096;
constexpr unsigned UploadBodySize = 1024;
constexpr unsigned NumberTextSize = 32;

const char LookupBody[] = "{\"ip\":\"\"}";
const char LogFileName[] = "speed.log";

// libcurl counts its global initialisations, but the counting is not safe
// when two threads do it at once, and lookups and uploads overlap.
std::mutex CurlGlobalLock;

class CurlGlobal {
public:
    CurlGlobal() {
        std::lock_guard<std::mutex> hold(CurlGlobalLock);
        // OpenSSL would free its state from the process's exit handlers, under
        // the feet of a report still being sent by a window closed meanwhile
        // (a crash at the program's end). Its first set-up says not to: the
        // system takes it back with the process.
        static const bool noExitCleanup = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
        (void)noExitCleanup;
        ready_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    }
    ~CurlGlobal() {
        if (!ready_)
            return;
        std::lock_guard<std::mutex> hold(CurlGlobalLock);
        curl_global_cleanup();
    }
    bool Ready() const { return ready_; }

private:
    bool ready_;
};

// Any generator over 0 to 32767 serves the rand keys: they only defeat caches.
int NextRand() {
    static std::atomic<uint32_t> sequence{0};
    uint32_t x = sequence.fetch_add(0x9E3779B9u, std::memory_order_relaxed) + GetTickCount();
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    return static_cast<int>(x & 0x7FFF);
}

// A field as a query value. The bytes go out raw (the service reads the city
// as raw UTF-8); only those that would end the value, start another or change
// its meaning are escaped.
template <size_t N>
struct QueryValue {
    char text[3 * N + 1];
    explicit QueryValue(const char (&field)[N]) {
        static const char hex[] = "0123456789ABCDEF";
        size_t out = 0;
        for (size_t i = 0; i + 1 < N && field[i] != '\0'; ++i) {
            uint8_t c = static_cast<uint8_t>(field[i]);
            if (c < 0x20 || c == 0x7F || c == ' ' || c == '#' || c == '&' || c == '%' || c == '+') {
                text[out++] = '%';
                text[out++] = hex[c >> 4];
                text[out++] = hex[c & 0x0F];
            } else {
                text[out++] = static_cast<char>(c);
            }
        }
        text[out] = '\0';
    }
};

// snprintf that refuses to leave a cut URL or body behind.
template <typename... Args>
bool Format(char* out, size_t size, const char* format, Args... args) {
    int n = snprintf(out, size, format, args...);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Appends text to speed.log in the working directory, when it can be opened.
void AppendToLog(const char* text) {
    FILE* log = fopen(LogFileName, "a+");
    if (log == nullptr)
        return;
    fwrite(text, 1, strlen(text), log);
    fflush(log);
    fclose(log);
}

// One transfer on a handle of its own: the URL and the time limit, then the
// caller's options, then the collection of the answer. Reports and returns -1
// on failure; otherwise copies the answer into out.
template <size_t CollectSize, typename Options>
int Transfer(const char* url, char* out, unsigned outSize, long timeoutMs, Options setOptions,
             long* httpStatus = nullptr) {
    if (url == nullptr)
        return -1;
    char text[CollectSize] = {};
    CollectBuffer collected{text, sizeof text, 0};
    CurlGlobal global;
    if (!global.Ready())
        return -1;
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return -1;
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    setOptions(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
    CURLcode rc = curl_easy_perform(handle);
    if (httpStatus != nullptr) {
        *httpStatus = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, httpStatus);
    }
    curl_easy_cleanup(handle);
    if (rc != CURLE_OK) {
        fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(rc));
        return -1;
    }
    if (out != nullptr && outSize > 0)
        CopyBounded(out, outSize, 0, text);
    return 0;
}

// The options of every GET: anyone on the path could otherwise answer as
// the operator.
void VerifiedGet(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (ExtraCaFile()[0] != '\0')
        curl_easy_setopt(handle, CURLOPT_CAINFO, ExtraCaFile());
}

int JsonPostStatus(const char* body, const char* url, char* out, long timeoutMs, long* httpStatus);

// Whether the service took a report: it answered, with a 2xx status.
bool Taken(int transfer, long httpStatus) {
    return transfer == 0 && httpStatus >= 200 && httpStatus < 300;
}

// The time a report's sending has: no try starts, and none waits, past it.
class SendWindow {
public:
    explicit SendWindow(DWORD length) : start_(GetTickCount()), length_(length) {}
    // Milliseconds left; 0 once the window has passed.
    DWORD Left() const {
        const DWORD gone = GetTickCount() - start_;
        return gone < length_ ? length_ - gone : 0;
    }

private:
    DWORD start_;
    DWORD length_;
};

// One report: where it goes, what the debug log calls it, and whether the
// service has taken it.
struct Report {
    char target[UploadUrlSize];
    const char* name;
    bool taken;
};

bool AllTaken(const Report* reports, int count) {
    return std::all_of(reports, reports + count, [](const Report& r) { return r.taken; });
}

// Sends each report until the service takes it: at most ResultAttempts
// times, pausing between rounds (each pause twice the last), and only within
// the window, which also cuts each try's wait. A report taken is never sent
// again; the debug log names each one given up.
template <typename Send>
void SendUntilTaken(Report* reports, int count, const SendWindow& window, Send send) {
    DWORD pause = FirstResultRetryPauseMs;
    for (int attempt = 1;; ++attempt) {
        for (int i = 0; i < count; ++i) {
            const DWORD wait = std::min(ResultAnswerWaitMs, window.Left());
            if (!reports[i].taken && wait > 0)
                reports[i].taken = send(reports[i].target, static_cast<long>(wait));
        }
        if (AllTaken(reports, count) || attempt == ResultAttempts || pause >= window.Left())
            break;
        Sleep(pause);
        pause *= 2;
    }
    if (!DebugMode.load(std::memory_order_relaxed))
        return;
    for (int i = 0; i < count; ++i) {
        if (reports[i].taken)
            continue;
        char line[128];
        snprintf(line, sizeof line, "结果上报放弃重试:%s\n", reports[i].name);
        AppendToLog(line);
    }
}

void UploadOrdinary(const ResultRecord& r, const SendWindow& window) {
    Report reports[2];
    int count = 0;
    for (const char* file : {"proxy_result.s92.php", "proxy_result.php"}) {
        reports[count].name = file;
        reports[count].taken = false;
        if (Format(reports[count].target, sizeof reports[count].target,
                   "https://%s/%s?TestTypeExt=DownloadTest&BandWidth=%s&DownloadSpeed=%.1f&Logs=%s"
                   "&city=%s&failureValue=%s&account=%s&Client=qvClient&version=%s&connType=%d"
                   "&uploadBandWidth=%s&uploadSpeed=%.2f",
                   WebServiceHost(), file, QueryValue<16>(r.bandwidthDown).text, r.downloadMbps,
                   QueryValue<256>(r.downloadSamples).text, QueryValue<16>(r.city).text,
                   QueryValue<64>(r.failureValue).text, QueryValue<32>(r.account).text,
                   QueryValue<32>(r.version).text, static_cast<int>(r.connType),
                   QueryValue<16>(r.bandwidthUp).text, r.uploadMbps))
            ++count;
    }
    SendUntilTaken(reports, count, window, [](const char* url, long waitMs) {
        long status = 0;
        const int transfer =
            Transfer<HttpGetCollectSize>(url, nullptr, 0, waitMs, VerifiedGet, &status);
        return Taken(transfer, status);
    });
}

// The leased-line values go out under the account name; cirName only chose
// this road.
void UploadLeasedLine(const ResultRecord& r, const SendWindow& window) {
    char upText[NumberTextSize];
    char downText[NumberTextSize];
    snprintf(upText, sizeof upText, "%.1f", r.uploadMbps);
    snprintf(downText, sizeof downText, "%.1f", r.downloadMbps);

    // Sized for the longest field (the address), so no value is ever refused.
    constexpr unsigned Size = EncryptedSize(sizeof(ResultRecord::localIp) - 1);
    static_assert(Size >= EncryptedSize(NumberTextSize - 1), "number texts fit too");
    char up[Size], down[Size], bandDown[Size], bandUp[Size], ip[Size], account[Size], city[Size],
        client[Size];
    EncryptText(upText, up, Size);
    EncryptText(downText, down, Size);
    EncryptText(BoundedText(r.bandwidthDown).c_str(), bandDown, Size);
    EncryptText(BoundedText(r.bandwidthUp).c_str(), bandUp, Size);
    EncryptText(BoundedText(r.localIp).c_str(), ip, Size);
    EncryptText(BoundedText(r.account).c_str(), account, Size);
    EncryptText(BoundedText(r.city).c_str(), city, Size);
    EncryptText("client", client, Size);

    char body[UploadBodySize];
    char url[LookupUrlSize];
    if (!Format(body, sizeof body,
                "{\"accessNum\":\"%s\", \"city\":\"%s\", "
                "\"downloadSpeed\":\"%s\",\"uploadSpeed\":\"%s\","
                "\"downloadBandWidth\":\"%s\",\"uploadBandWidth\":\"%s\",\"ip\":\"%s\","
                "\"dataFrom\":\"%s\"} ",
                account, city, down, up, bandDown, bandUp, ip, client) ||
        !Format(url, sizeof url, "http://%s:8000/zq_Sys/ZqController/sendZDMessage.do",
                AccountServiceHost()))
        return;
    Report report;
    report.name = "sendZDMessage.do";
    report.taken = false;
    CopyBounded(report.target, sizeof report.target, 0, url);
    SendUntilTaken(&report, 1, window, [&body](const char* to, long waitMs) {
        char answer[ServerAnswerSize];
        long status = 0;
        const int transfer = JsonPostStatus(body, to, answer, waitMs, &status);
        return Taken(transfer, status);
    });
}

// A phase as the log shows it: its rate, or, for a phase that measured
// nothing, what failed (its item of failureValue, "<phase>-<cause>").
std::string LoggedPhase(const std::string& failureValue, const char* phase, double mbps) {
    const std::string prefix = std::string(phase) + "-";
    for (size_t item = 0; item < failureValue.size();) {
        size_t end = failureValue.find(',', item);
        if (end == std::string::npos)
            end = failureValue.size();
        if (failureValue.compare(item, prefix.size(), prefix) == 0)
            return "失败 " + failureValue.substr(item, end - item);
        item = end + 1;
    }
    char rate[NumberTextSize + 8];
    snprintf(rate, sizeof rate, "%.2f Mbps", mbps);
    return rate;
}

void LogResult(const ResultRecord& r) {
    char when[128] = "";
    time_t now = time(nullptr);
    if (const tm* local = localtime(&now))
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    const std::string failureValue = BoundedText(r.failureValue);
    char text[512];
    snprintf(text, sizeof text,
             "\n测试开始时间:%s\n下载测速结果:%s\n上传测速结果:%s\n下行带宽:%s Mb\n"
             "上行带宽:%s Mbps\n",
             when, LoggedPhase(failureValue, "download", r.downloadMbps).c_str(),
             LoggedPhase(failureValue, "upload", r.uploadMbps).c_str(),
             BoundedText(r.bandwidthDown).c_str(), BoundedText(r.bandwidthUp).c_str());
    AppendToLog(text);
}

}  // namespace

size_t WriteCallback(char* data, size_t size, size_t count, void* buffer) {
    size_t taken = size * count;
    auto* collect = static_cast<CollectBuffer*>(buffer);
    if (collect == nullptr || data == nullptr || collect->size == 0 ||
        collect->length >= collect->size)
        return taken;
    const char* piece = data;
    size_t length = taken;
    // Only a mark that opens the answer is dropped: the same bytes later on
    // are text (a zero-width no-break space).
    if (collect->length == 0 && length >= 3 && memcmp(piece, "\xEF\xBB\xBF", 3) == 0) {
        piece += 3;
        length -= 3;
    }
    length = strnlen(piece, length);
    size_t room = collect->size - 1 - collect->length;
    if (length > room)
        length = room;
    memcpy(collect->data + collect->length, piece, length);
    collect->length += length;
    collect->data[collect->length] = '\0';
    return taken;
}

int HttpGet(const char* url, char* out, unsigned outSize) {
    return Transfer<HttpGetCollectSize>(url, out, outSize, LookupTimeoutMs, VerifiedGet);
}

int JsonPost(const char* body, const char* url, char* out) {
    return JsonPostStatus(body, url, out, LookupTimeoutMs, nullptr);
}

namespace {

int JsonPostStatus(const char* body, const char* url, char* out, long timeoutMs, long* httpStatus) {
    if (body == nullptr)
        body = "";
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type:application/json; charset=UTF-8");
    curl_slist* both =
        headers
            ? curl_slist_append(headers, "Accept:application/json, text/javascript, */*; q=0.01")
            : nullptr;
    if (both == nullptr) {
        curl_slist_free_all(headers);
        return -1;
    }
    int rc = Transfer<JsonPostCollectSize>(
        url, out, out != nullptr ? ServerAnswerSize : 0, timeoutMs,
        [body, both](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, both);
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(strlen(body)));
        },
        httpStatus);
    curl_slist_free_all(both);
    return rc;
}

}  // namespace

unsigned __stdcall ServerApiThread(void* handler) {
    auto deliver = reinterpret_cast<ServerAnswerHandler>(handler);
    memset(ServerAnswer, 0, sizeof ServerAnswer);
    char url[LookupUrlSize];
    if (Format(url, sizeof url, "https://%s/getServerIps.php?rand=%d&ip_real=%s&port_real=%d",
               WebServiceHost(), NextRand(), "", 0))
        HttpGet(url, ServerAnswer, sizeof ServerAnswer);
    // An empty answer, or one that names no account: ask the account service.
    // A failed request there leaves what the web service gave.
    if (ServerAnswer[0] == '\0' || strstr(ServerAnswer, "\"account\":null") != nullptr) {
        if (Format(url, sizeof url, "http://%s:8000/zq_Sys/ZqController/getAccessNum.do?rand=%d",
                   AccountServiceHost(), NextRand()))
            JsonPost(LookupBody, url, ServerAnswer);
        if (DebugMode.load(std::memory_order_relaxed))
            AppendToLog(LookupBody);
    }
    if (deliver != nullptr)
        deliver(ServerAnswer);
    return 0;
}

unsigned __stdcall ResultUploadThread(void* record) {
    const auto* r = static_cast<const ResultRecord*>(record);
    if (r == nullptr)
        return static_cast<unsigned>(-1);
    const bool debugRun = DebugMode.load(std::memory_order_relaxed) != 0;
    // The unattended run's log comes first: one stopped while the service
    // keeps its report waiting still has its result.
    if (debugRun)
        LogResult(*r);
    const SendWindow window(debugRun ? DebugRunEndMs : ResultSendLimitMs);
    if (r->cirName[0] == '\0')
        UploadOrdinary(*r, window);
    else if (r->failureValue[0] == '\0')
        UploadLeasedLine(*r, window);
    if (debugRun) {
        Sleep(window.Left());
        // Ends the program as the debug run expects, whatever the window is doing.
        fflush(nullptr);
        ExitProcess(0);
    }
    return 0;
}
