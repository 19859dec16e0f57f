/*
 * Turns the numbers of a test into counts and display texts. Connection counts come from bandwidth
 * tiers. ChooseAdapters lists the usable adapters and picks the first two addresses. The verdict
 * compares measured with contracted rates. The result and failure texts are built from each
 * phase's outcome: WordsOf maps a failure code to its fixed words, FailedAlike decides whether the
 * page gets one shared message or per-phase texts, and Joined links the per-phase texts. Every
 * formatted text goes through Format, which cuts at 255 bytes.
 */
#include "TestLogic.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// The attribute lets the compiler check each call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Output longer than 255 bytes is cut here, not rejected.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

// Trace: 100 gives 4 (inclusive), 499.9 gives 6, 500 gives 8 and 1000 or more gives 16. NaN fails
// every comparison and gets 16.
int DownloadConnectionsFor(double d) {
    if (d <= 100)
        return 4;
    if (d < 500)
        return 6;
    if (d < 1000)
        return 8;
    return 16;
}

// Trace: 0 or below gives 6, 1 gives 6, 20 gives 1, 50 gives 6, 100 gives 4 and 500 or more gives
// 6.
int UploadConnectionsFor(double u) {
    if (u <= 1)
        return 6;
    if (u <= 20)
        return 1;
    if (u < 100)
        return 6;
    if (u < 500)
        return 4;
    return 6;
}

AdapterChoice ChooseAdapters(const std::vector<NicRecord>& adapters) {
    AdapterChoice choice;
    int taken = 0;
    for (const NicRecord& nic : adapters) {
        if (nic.gateway.empty() || nic.ipAddress == "0.0.0.0")
            continue;
        // Integer division truncates to whole Mbit/s: 1,000,000,000 gives 1000.0. Anything above
        // 2500 is shown as 10000.0.
        unsigned mbps = nic.speed / 1000000u;
        double shown = mbps > 2500 ? 10000.0 : mbps;
        choice.text += Format(" 网卡: %s\t IP: %s \t 速率: %.1f Mb\n", nic.friendlyName.c_str(),
                              nic.ipAddress.c_str(), shown);
        // Only the first two kept adapters fill first and second; later ones appear in the text
        // only. With fewer adapters the remaining fields stay empty.
        if (taken == 0)
            choice.first = nic.ipAddress;
        else if (taken == 1)
            choice.second = nic.ipAddress;
        ++taken;
    }
    return choice;
}

std::string VerdictText(double dl, double ul, double d, double u) {
    // The negated comparison also rejects NaN contracted rates.
    if (!(d > 0) || !(u > 0))
        return "";
    // Rounded to double: the x87 unit would compare its wider quotient, and
    // a rate of exactly 90 per cent would miss its verdict.
    volatile double rd = dl / d, ru = ul / u;
    // Both rates must reach a tier. For 95 of 100 down and 45 of 50 up the ratios are 0.95 and
    // 0.9, which gives the first verdict. For 85 of 100 with 0.95 the second verdict is given.
    if (rd >= 0.9 && ru >= 0.9)
        return "很好";
    if (rd >= 0.8 && ru >= 0.8)
        return "请重新测试";
    return "请检查电脑性能，确保测速时未共享网络带宽";
}

void AppendRateSample(char* log, size_t size, double mbps) {
    // strnlen stops at size on an unterminated buffer. Nothing is written when there is no room
    // beyond the terminator, and snprintf cuts a sample at the buffer end.
    size_t used = strnlen(log, size);
    if (used > RateLogAppendLimit || used + 1 >= size)
        return;
    snprintf(log + used, size - used, "%0.1f|", mbps);
}

std::string LiveRateText(int code, double mbps) {
    // Any code other than LiveUploadCode, FinishedCode included, gets the download wording.
    return Format(code == LiveUploadCode ? "即时上传速度: %0.2f Mbps" : "即时下载速度: %0.2f Mbps",
                  mbps);
}

std::string ProgressText(int phase, int percent) {
    if (phase == ProgressDownload)
        return Format("下载测速进度:%d%%", percent);
    if (phase == ProgressUpload)
        return Format("上传测速进度:%d%%", percent);
    return "";
}

namespace {

double ShownMbps(double mbps) {
    // Negative and zero rates show as 0.00, and larger ones are capped at MaxShownMbps.
    if (!(mbps > 0))
        return 0.0;  // NaN too
    return mbps < MaxShownMbps ? mbps : MaxShownMbps;
}

// The words of each failure: in place of a phase's rate, for the whole page
// when both phases failed alike, what to do about it, what failed in one
// phase, and for the operator.
struct FailureWords {
    const char* rate;
    const char* both;
    const char* advice;
    const char* phase;  // printf of the phase's name, then the status text
    const char* value;
};
// When the phases failed in different ways the server answered one of them,
// so the network reaches it: the advice is the servers' one.
const char ServerAdvice[] = "请稍后重新测速";
// Any code not matched, PhaseMeasured included, gets the not-connected words. The callers test for
// PhaseMeasured before they use these words.
const FailureWords& WordsOf(int failure) {
    static const FailureWords notConnected = {"未连通", "无法连接测速服务器",
                                              "请检查网络连接后重新测速", "%s测速未能连接服务器%s",
                                              "noconnect"};
    static const FailureWords httpError = {"服务器出错", "测速服务器返回错误", ServerAdvice,
                                           "%s测速时服务器出错%s", "http"};
    static const FailureWords stalled = {"无响应", "测速服务器无响应", ServerAdvice,
                                         "%s测速时服务器无响应%s", "stalled"};
    static const FailureWords cut = {"被中断", "测速连接被测速服务器中断", ServerAdvice,
                                     "%s测速被服务器中断%s", "cut"};
    switch (failure) {
        case PhaseHttpError:
            return httpError;
        case PhaseStalled:
            return stalled;
        case PhaseCut:
            return cut;
        default:
            return notConnected;
    }
}

std::string StatusText(const PhaseOutcome& phase) {
    // The parenthesised status is added only to an HTTP error whose status IsHttpStatus accepts.
    // Otherwise the phase text simply ends.
    if (phase.failure != PhaseHttpError || !IsHttpStatus(phase.status))
        return "";
    return Format(" (HTTP %d)", phase.status);
}

// Same failure and same status: two HTTP errors answering 404 and 500 are not alike and get
// separate per-phase texts.
bool FailedAlike(const TestOutcome& o) {
    return o.download.failure != PhaseMeasured && o.download.failure == o.upload.failure &&
           o.download.status == o.upload.status;
}

std::string PhaseRate(const char* phase, double mbps, const PhaseOutcome& outcome) {
    if (outcome.failure != PhaseMeasured)
        return Format("%s %s", phase, WordsOf(outcome.failure).rate);
    return Format("%s %.2f Mbps", phase, ShownMbps(mbps));
}

std::string PhaseFailureText(const char* phase, const PhaseOutcome& outcome) {
    if (outcome.failure == PhaseMeasured)
        return "";
    return Format(WordsOf(outcome.failure).phase, phase, StatusText(outcome).c_str());
}

std::string PhaseFailureValue(const char* phase, const PhaseOutcome& outcome) {
    if (outcome.failure == PhaseMeasured)
        return "";
    std::string value = Format("%s-%s", phase, WordsOf(outcome.failure).value);
    if (outcome.failure == PhaseHttpError && IsHttpStatus(outcome.status))
        value += std::to_string(outcome.status);
    return value;
}

std::string Joined(const std::string& first, const char* separator, const std::string& second) {
    // When only one phase failed, its text stands alone with no separator.
    if (first.empty() || second.empty())
        return first + second;
    return first + separator + second;
}

}  // namespace

std::string ResultSpeedText(double down, double up, TestOutcome outcome) {
    if (FailedAlike(outcome))
        return WordsOf(outcome.download.failure).both;
    return PhaseRate("下载", down, outcome.download) + " / " +
           PhaseRate("上传", up, outcome.upload);
}

std::string FailureText(TestOutcome outcome) {
    if (!outcome.Failed())
        return "";
    if (FailedAlike(outcome)) {
        const FailureWords& words = WordsOf(outcome.download.failure);
        // Two HTTP errors with the same status name it once, then the server advice, as in
        // "测速服务器返回错误 (HTTP 500)，请稍后重新测速".
        if (outcome.download.failure == PhaseHttpError)
            return Format("测速服务器返回错误%s，%s", StatusText(outcome.download).c_str(),
                          words.advice);
        return words.advice;
    }
    const PhaseOutcome& d = outcome.download;
    const PhaseOutcome& u = outcome.upload;
    const char* advice = d.failure == PhaseMeasured   ? WordsOf(u.failure).advice
                         : u.failure == PhaseMeasured ? WordsOf(d.failure).advice
                                                      : ServerAdvice;
    return Joined(PhaseFailureText("下载", d), "；", PhaseFailureText("上传", u)) + "，" + advice;
}

std::string FailureValue(TestOutcome outcome) {
    // Example: download not connected and upload answered 503 gives
    // "download-noconnect,upload-http503". A measured test gives "".
    return Joined(PhaseFailureValue("download", outcome.download), ",",
                  PhaseFailureValue("upload", outcome.upload));
}

std::string ResultBandwidthText(const char* down, const char* up) {
    return Format("下行 %sMbps / 上行 %sMbps", down, up);
}

std::string AccountBandwidthText(const char* down, const char* up) {
    // Either text empty gives " - ", even when the other holds a number.
    if (down[0] == '\0' || up[0] == '\0')
        return " - ";
    return Format("%s/%s Mbps", down, up);
}

bool IsBandwidth(const char* text) {
    // strtod would read "nan" and "inf" (and hexadecimal) as numbers: a
    // bandwidth is written in plain decimal digits, a point and an exponent.
    for (const char* at = text; *at != '\0'; ++at)
        if (!strchr("0123456789.eE+- \t", *at))
            return false;
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0' && std::isfinite(value) && value > 0;
}

std::string RetryWaitText(int failedLookups, unsigned pauseSeconds) {
    // 120 seconds gives "2分钟" and 90 gives "90秒". 0 passes the modulo test and reads "0分钟".
    if (pauseSeconds % 60 == 0)
        return Format("连续%d次失败，%u分钟后可重试", failedLookups, pauseSeconds / 60);
    return Format("连续%d次失败，%u秒后可重试", failedLookups, pauseSeconds);
}

std::string DelayText(unsigned ms) {
    return Format("时延  %u毫秒", ms);
}

std::string CpuInfoText(unsigned processors, unsigned maxMhz) {
    // 3600 MHz is shown as 3.6 GHz.
    return Format("CPU   %d核 x %.1f GHz", static_cast<int>(processors), maxMhz / 1000.0);
}

std::string CpuLoadText(double load) {
    return Format("负载  %.1f%%", load);
}

std::string MemoryText(unsigned long long totalBytes) {
    // Decimal megabytes: 8,000,000,000 bytes shows as 8000 MB.
    return Format("内存  %d MB ", static_cast<int>(totalBytes / 1000000ull));
}

std::string MemoryFreeText(unsigned memoryLoad) {
    // The free percentage is 100 minus memoryLoad, so a load of 35 shows "空闲  65 %".
    return Format("空闲  %d %%", 100 - static_cast<int>(memoryLoad));
}

std::string WanSpeedText(double mbps) {
    return Format("网卡  %.1f Mbps", mbps);
}

// Any interface type other than the three listed gets "其他" and code 2.
ConnectionKind ConnectionKindFor(unsigned ifType) {
    switch (ifType) {
        case 6:
            return {"类型  有线", 1};
        case 23:
            return {"类型  拨号", 1};
        case 71:
            return {"类型  无线", 0};
        default:
            return {"类型  其他", 2};
    }
}
