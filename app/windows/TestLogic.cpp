#include "TestLogic.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

int DownloadConnectionsFor(double d) {
    if (d <= 100)
        return 4;
    if (d < 500)
        return 6;
    if (d < 1000)
        return 8;
    return 16;
}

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
        unsigned mbps = nic.speed / 1000000u;
        double shown = mbps > 2500 ? 10000.0 : mbps;
        choice.text += Format(" 网卡: %s\t IP: %s \t 速率: %.1f Mb\n", nic.friendlyName.c_str(),
                              nic.ipAddress.c_str(), shown);
        if (taken == 0)
            choice.first = nic.ipAddress;
        else if (taken == 1)
            choice.second = nic.ipAddress;
        ++taken;
    }
    return choice;
}

std::string VerdictText(double dl, double ul, double d, double u) {
    if (!(d > 0) || !(u > 0))
        return "";
    // Rounded to double: the x87 unit would compare its wider quotient, and
    // a rate of exactly 90 per cent would miss its verdict.
    volatile double rd = dl / d, ru = ul / u;
    if (rd >= 0.9 && ru >= 0.9)
        return "很好";
    if (rd >= 0.8 && ru >= 0.8)
        return "请重新测试";
    return "请检查电脑性能，确保测速时未共享网络带宽";
}

void AppendRateSample(char* log, size_t size, double mbps) {
    size_t used = strnlen(log, size);
    if (used > RateLogAppendLimit || used + 1 >= size)
        return;
    snprintf(log + used, size - used, "%0.1f|", mbps);
}

std::string LiveRateText(int code, double mbps) {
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
    if (!(mbps > 0))
        return 0.0;  // NaN too
    return mbps < MaxShownMbps ? mbps : MaxShownMbps;
}

std::string PhaseRate(const char* phase, double mbps, bool unreached) {
    if (unreached)
        return Format("%s 未连通", phase);
    return Format("%s %.2f Mbps", phase, ShownMbps(mbps));
}

}  // namespace

std::string ResultSpeedText(double down, double up, PhaseReach reach) {
    if (reach.downloadUnreached && reach.uploadUnreached)
        return "无法连接测速服务器";
    return PhaseRate("下载", down, reach.downloadUnreached) + " / " +
           PhaseRate("上传", up, reach.uploadUnreached);
}

std::string UnreachedText(PhaseReach reach) {
    if (reach.downloadUnreached && reach.uploadUnreached)
        return "请检查网络连接后重新测速";
    if (reach.downloadUnreached)
        return "下载测速未能连接测速服务器";
    if (reach.uploadUnreached)
        return "上传测速未能连接测速服务器";
    return "";
}

std::string ResultBandwidthText(const char* down, const char* up) {
    return Format("下行 %sMbps / 上行 %sMbps", down, up);
}

std::string AccountBandwidthText(const char* down, const char* up) {
    if (down[0] == '\0')
        return " - ";
    return Format("%s/%s Mbps", down, up);
}

std::string DelayText(unsigned ms) {
    return Format("时延  %u毫秒", ms);
}

std::string CpuInfoText(unsigned processors, unsigned maxMhz) {
    return Format("CPU   %d核 x %.1f GHz", static_cast<int>(processors), maxMhz / 1000.0);
}

std::string CpuLoadText(double load) {
    return Format("负载  %.1f%%", load);
}

std::string MemoryText(unsigned long long totalBytes) {
    return Format("内存  %d MB ", static_cast<int>(totalBytes / 1000000ull));
}

std::string MemoryFreeText(unsigned memoryLoad) {
    return Format("空闲  %d %%", 100 - static_cast<int>(memoryLoad));
}

std::string WanSpeedText(double mbps) {
    return Format("网卡  %.1f Mbps", mbps);
}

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
