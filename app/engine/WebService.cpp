#include "WebService.h"

#include "EngineConfig.h"
#include "EngineText.h"
#include "HttpStatus.h"
#include "TextCipher.h"
#include "Transfers.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

char ServerAnswer[ServerAnswerSize];

namespace {

constexpr long LookupTimeoutMs = 3000;
// The longest a transfer goes without looking whether the program is ending.
constexpr long StopLookMs = 50;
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

// The certificates TLS trusts, as libcurl reads them from the system's
// store and the test rig's CA file. Reading the system's store takes long
// (about 100 ms a transfer under Wine, and a second with eight at once: the
// store is read from the registry under one lock), within one step of the
// transfer, where a stop cannot reach it. So it is read once: a transfer
// that finds none read yet has libcurl read it into its TLS context's store
// (which libcurl fills once the handshake begins, after the set-up hook),
// notes that store, and keeps it for all once it ends with the store
// filled; every later transfer's TLS set-up takes the kept store instead of
// reading again. Until one is kept, the transfers that start read it each.
std::mutex TrustLock;
X509_STORE* Trusted = nullptr;

// The store a transfer's TLS set-up saw libcurl fill, until it is kept or
// let go.
struct TrustSlot {
    X509_STORE* reading = nullptr;
};

bool HaveTrusted() {
    std::lock_guard<std::mutex> hold(TrustLock);
    return Trusted != nullptr;
}

// libcurl's TLS set-up hook (its data: the transfer's TrustSlot).
CURLcode ShareTrusted(CURL*, void* context, void* slot) {
    auto* tls = static_cast<SSL_CTX*>(context);
    auto* own = static_cast<TrustSlot*>(slot);
    std::lock_guard<std::mutex> hold(TrustLock);
    if (Trusted != nullptr) {
        SSL_CTX_set1_cert_store(tls, Trusted);
    } else if (X509_STORE* filling = SSL_CTX_get_cert_store(tls)) {
        if (own != nullptr && own->reading == nullptr && X509_STORE_up_ref(filling) == 1)
            own->reading = filling;
    }
    return CURLE_OK;
}

// After a transfer (its TLS context no longer filling the store): its store
// is kept when none is yet and libcurl filled it.
void KeepTrusted(TrustSlot& slot) {
    if (slot.reading == nullptr)
        return;
    const STACK_OF(X509_OBJECT)* read = X509_STORE_get0_objects(slot.reading);
    std::lock_guard<std::mutex> hold(TrustLock);
    if (Trusted == nullptr && read != nullptr && sk_X509_OBJECT_num(read) > 0)
        Trusted = slot.reading;
    else
        X509_STORE_free(slot.reading);
    slot.reading = nullptr;
}

// How a transfer ended, as far as its caller needs to know.
struct TransferEnd {
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;         // the last HTTP status that came (an interim one too); 0: none
    bool sentWhole = false;  // its whole request was handed to the connection
    bool stopped = false;    // the program's end stopped it
};

// What one transfer may take, and what its request carries after its head.
struct WebRequestPlan {
    long timeLimitMs;          // the whole transfer
    long sendLimitMs = 0;      // of that, until its whole request is out; 0: none of its own
    curl_off_t bodyBytes = 0;  // none for a GET
};

// How much of a request libcurl has handed to its connection, read from its
// debug stream, which shows what each send took: the head is out with its
// blank line, the body with its last byte. libcurl's own count
// (CURLINFO_REQUEST_SIZE) only says that the first send took something, as a
// request cut midway also did.
class RequestOut {
public:
    explicit RequestOut(curl_off_t bodyBytes) : bodyLeft_(bodyBytes) {}
    bool Whole() const { return headEndSeen_ == 4 && bodyLeft_ <= 0; }
    // libcurl's debug function (its data: the RequestOut).
    static int Note(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* out = static_cast<RequestOut*>(self);
        if (type == CURLINFO_HEADER_OUT) {
            static const char headEnd[] = "\r\n\r\n";
            for (size_t i = 0; i < size && out->headEndSeen_ < 4; ++i) {
                if (data[i] == headEnd[out->headEndSeen_])
                    ++out->headEndSeen_;
                else  // a CR may begin the end again; nothing else may
                    out->headEndSeen_ = data[i] == '\r' ? 1 : 0;
            }
        } else if (type == CURLINFO_DATA_OUT) {
            out->bodyLeft_ -= static_cast<curl_off_t>(size);
        }
        return 0;
    }

private:
    int headEndSeen_ = 0;  // how much of the head's closing "\r\n\r\n" went last
    curl_off_t bodyLeft_;
};

// Runs the handle's transfer on a multi handle of its own, which never
// blocks: between its steps the transfer waits at most StopLookMs and looks
// whether the program is ending, so a stop ends it wherever it stands, with
// no socket closed under libcurl, and whether its request is out within
// sendLimitMs (0: no such bound). CURLOPT_QUICK_EXIT (set by the caller)
// keeps the clean-up of a stopped transfer from waiting for a name
// resolution still under way on libcurl's resolver thread.
CURLcode RunToEnd(CURL* handle, const RequestOut& request, long sendLimitMs, bool* stopped) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi, handle) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    CURLcode rc = CURLE_FAILED_INIT;
    const DWORD began = GetTickCount();
    for (bool done = false; !done;) {
        if (TransfersStopping()) {
            *stopped = true;
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (sendLimitMs > 0 && !request.Whole() &&
            GetTickCount() - began >= static_cast<DWORD>(sendLimitMs)) {
            rc = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                rc = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0)
            break;
        if (!done)
            curl_multi_poll(multi, nullptr, 0, StopLookMs, nullptr);
    }
    curl_multi_remove_handle(multi, handle);
    curl_multi_cleanup(multi);
    return rc;
}

// One transfer on a handle of its own: the URL and the time limits, then the
// caller's options, then the collection of the answer. Reports and returns -1
// on failure; otherwise copies the answer into out. Refused (-1) once the
// program is ending.
template <size_t CollectSize, typename Options>
int Transfer(const char* url, char* out, unsigned outSize, const WebRequestPlan& plan,
             Options setOptions, TransferEnd* ended = nullptr) {
    TransferEnd own;
    TransferEnd& end = ended != nullptr ? *ended : own;
    end = TransferEnd();
    if (url == nullptr)
        return -1;
    // Counted before the stop is looked at: a stop that comes after the look
    // waits for this transfer, which sees it at its next look.
    TransferThread counted;
    if (TransfersStopping()) {
        end.stopped = true;
        return -1;
    }
    char text[CollectSize] = {};
    CollectBuffer collected{text, sizeof text, 0};
    CurlGlobal global;
    if (!global.Ready())
        return -1;
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return -1;
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, plan.timeLimitMs);
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    RequestOut request(plan.bodyBytes);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, RequestOut::Note);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &request);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    TrustSlot trust;
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &trust);
    setOptions(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
    const CURLcode rc = RunToEnd(handle, request, plan.sendLimitMs, &end.stopped);
    end.code = rc;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &end.status);
    end.sentWhole = request.Whole();
    curl_easy_cleanup(handle);
    KeepTrusted(trust);
    if (end.stopped)
        return -1;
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
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, ShareTrusted);
    if (HaveTrusted())
        return;
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (ExtraCaFile()[0] != '\0')
        curl_easy_setopt(handle, CURLOPT_CAINFO, ExtraCaFile());
}

int JsonPostStatus(const char* body, const char* url, char* out, WebRequestPlan plan,
                   TransferEnd* ended);

// How one try of a report ended.
enum class TryEnd {
    Taken,      // the service answered 2xx
    Awaited,    // it went out whole, and its connection was still open, with
                // no answer, when the report's time ran out
    SendAgain,  // it did not get through, or the service closed the
                // connection without answering, or answered other than 2xx
    Stopped,    // the program is ending
};

// The one rule for a report. A request that went out whole on a connection
// still open has reached the service, and a copy sent again would be a
// second result: its try waits for the answer as long as the report may
// (ResultSendLimitMs), and nothing but a final answer is one (an interim 1xx
// only says more is to come). Any other try left the service without the
// report, or with one it refused, and the report goes again: a request not
// out whole within its try's own bound (ResultTrySendMs, so a try stuck
// before it reaches the service leaves the other tries their time), a
// connection closed without an answer, an answer other than 2xx.
TryEnd ReadTry(const TransferEnd& end) {
    if (end.stopped)
        return TryEnd::Stopped;
    if (IsFinalStatus(static_cast<int>(end.status)))
        return IsSuccessStatus(static_cast<int>(end.status)) ? TryEnd::Taken : TryEnd::SendAgain;
    if (end.sentWhole && end.code == CURLE_OPERATION_TIMEDOUT)
        return TryEnd::Awaited;
    return TryEnd::SendAgain;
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

// One report: where it goes, what the debug log calls it, and how its last
// try ended (none tried: it did not get through).
struct Report {
    char target[UploadUrlSize];
    const char* name;
    TryEnd end;
};

// Tries one report until a try ends other than SendAgain: at most
// ResultAttempts times, pausing between tries (each pause twice the last),
// and only within the window, whose rest is each try's time limit (and
// ResultTrySendMs of it until its request is out).
template <typename Send>
void SendUntilTaken(Report& report, const SendWindow& window, const Send& send) {
    report.end = TryEnd::SendAgain;
    DWORD pause = FirstResultRetryPauseMs;
    for (int attempt = 1;; ++attempt) {
        const DWORD left = window.Left();
        if (left == 0)
            break;
        report.end = send(report.target, WebRequestPlan{static_cast<long>(left),
                                                        static_cast<long>(ResultTrySendMs)});
        if (report.end != TryEnd::SendAgain || attempt == ResultAttempts || pause >= window.Left())
            break;
        if (!StopAwareSleep(pause)) {
            report.end = TryEnd::Stopped;
            break;
        }
        pause *= 2;
    }
}

// Sends every report at once, each on its own thread (the first on this
// one), so one whose service is slow to answer holds up none of the others;
// returns once each is done. The debug log then names each one not taken.
template <typename Send>
void SendAll(Report* reports, int count, const SendWindow& window, const Send& send) {
    constexpr int MostReports = 2;
    std::thread others[MostReports];
    bool ownThread[MostReports] = {};
    for (int i = 1; i < count && i < MostReports; ++i) {
        try {
            others[i] = std::thread([&reports, &window, &send, i] {
                TransferThread sending;
                SendUntilTaken(reports[i], window, send);
            });
            ownThread[i] = true;
        } catch (const std::system_error&) {
            // No thread to be had: this one sends it after its own.
        }
    }
    SendUntilTaken(reports[0], window, send);
    for (int i = 1; i < count && i < MostReports; ++i) {
        if (ownThread[i])
            others[i].join();
        else
            SendUntilTaken(reports[i], window, send);
    }
    if (!DebugMode.load(std::memory_order_relaxed) || TransfersStopping())
        return;
    for (int i = 0; i < count; ++i) {
        const char* words = reports[i].end == TryEnd::SendAgain ? "结果上报放弃重试"
                            : reports[i].end == TryEnd::Awaited ? "结果上报已发出未获应答"
                                                                : nullptr;
        if (words == nullptr)
            continue;
        char line[128];
        snprintf(line, sizeof line, "%s:%s\n", words, reports[i].name);
        AppendToLog(line);
    }
}

void UploadOrdinary(const ResultRecord& r, const SendWindow& window) {
    Report reports[2];
    int count = 0;
    for (const char* file : {"proxy_result.s92.php", "proxy_result.php"}) {
        reports[count].name = file;
        reports[count].end = TryEnd::SendAgain;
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
    if (count == 0)
        return;
    SendAll(reports, count, window, [](const char* url, const WebRequestPlan& plan) {
        TransferEnd end;
        Transfer<HttpGetCollectSize>(url, nullptr, 0, plan, VerifiedGet, &end);
        return ReadTry(end);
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
    report.end = TryEnd::SendAgain;
    CopyBounded(report.target, sizeof report.target, 0, url);
    SendAll(&report, 1, window, [&body](const char* to, const WebRequestPlan& plan) {
        char answer[ServerAnswerSize];
        TransferEnd end;
        JsonPostStatus(body, to, answer, plan, &end);
        return ReadTry(end);
    });
}

// A phase as the log shows it: its rate, or, for a phase that measured
// nothing, what failed (its item of failureValue).
template <size_t N>
std::string LoggedPhase(const char (&failed)[N], double mbps) {
    if (failed[0] != '\0')
        return "失败 " + BoundedText(failed);
    char rate[NumberTextSize + 8];
    snprintf(rate, sizeof rate, "%.2f Mbps", mbps);
    return rate;
}

void LogResult(const ResultRecord& r) {
    char when[128] = "";
    // A record that no test filled (a test rig's) has no start: the time
    // it is logged stands in.
    const time_t started = r.testStart != 0 ? static_cast<time_t>(r.testStart) : time(nullptr);
    if (const tm* local = localtime(&started))
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    char text[512];
    snprintf(text, sizeof text,
             "\n测试开始时间:%s\n下载测速结果:%s\n上传测速结果:%s\n下行带宽:%s Mb\n"
             "上行带宽:%s Mbps\n",
             when, LoggedPhase(r.downloadFailed, r.downloadMbps).c_str(),
             LoggedPhase(r.uploadFailed, r.uploadMbps).c_str(),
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
    return Transfer<HttpGetCollectSize>(url, out, outSize, {LookupTimeoutMs}, VerifiedGet);
}

int JsonPost(const char* body, const char* url, char* out) {
    return JsonPostStatus(body, url, out, {LookupTimeoutMs}, nullptr);
}

namespace {

int JsonPostStatus(const char* body, const char* url, char* out, WebRequestPlan plan,
                   TransferEnd* ended) {
    if (body == nullptr)
        body = "";
    plan.bodyBytes = static_cast<curl_off_t>(strlen(body));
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
        url, out, out != nullptr ? ServerAnswerSize : 0, plan,
        [body, both](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, both);
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(strlen(body)));
        },
        ended);
    curl_slist_free_all(both);
    return rc;
}

}  // namespace

unsigned __stdcall ServerApiThread(void* handler) {
    auto deliver = reinterpret_cast<ServerAnswerHandler>(handler);
    TransferThread lookup;
    memset(ServerAnswer, 0, sizeof ServerAnswer);
    char url[LookupUrlSize];
    if (Format(url, sizeof url, "https://%s/getServerIps.php?rand=%d&ip_real=%s&port_real=%d",
               WebServiceHost(), NextRand(), "", 0))
        HttpGet(url, ServerAnswer, sizeof ServerAnswer);
    // A program that is ending asks nothing more and hands over nothing.
    if (TransfersStopping())
        return 0;
    // An empty answer, or one that names no account: ask the account service.
    // A failed request there leaves what the web service gave.
    if (ServerAnswer[0] == '\0' || strstr(ServerAnswer, "\"account\":null") != nullptr) {
        if (Format(url, sizeof url, "http://%s:8000/zq_Sys/ZqController/getAccessNum.do?rand=%d",
                   AccountServiceHost(), NextRand()))
            JsonPost(LookupBody, url, ServerAnswer);
        if (TransfersStopping())
            return 0;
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
    const SendWindow window(debugRun ? DebugRunEndMs : ResultSendLimitMs);
    {
        TransferThread sending;
        // The unattended run's log comes first: one stopped while the service
        // keeps its report waiting still has its result.
        if (debugRun)
            LogResult(*r);
        if (r->cirName[0] == '\0')
            UploadOrdinary(*r, window);
        else if (r->failureValue[0] == '\0')
            UploadLeasedLine(*r, window);
    }
    // The debug run ends the program when its time is up, whatever the window
    // is doing; a program already ending (its window closed) is ended by
    // whoever stopped it.
    if (debugRun && StopAwareSleep(window.Left()))
        EndProgram(0);
    return 0;
}
