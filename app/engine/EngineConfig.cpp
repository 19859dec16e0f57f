// Compiled-in defaults come as macros named like the environment variables
// that replace them (see app/engine/CMakeLists.txt).
#include "EngineConfig.h"

#include "Connection.h"

std::atomic<int32_t> DebugMode{0};

namespace {

struct ConfigEntry {
    const char* name;
    const char* fallback;
};

#define CONFIG_ENTRY(macro) \
    { #macro, macro }

enum { WebIndex, AccountIndex, DefaultIndex, SecondaryIndex, FirstCityIndex };

const ConfigEntry Entries[] = {
    CONFIG_ENTRY(RATEPROBE_WEB_SERVICE_HOST),    CONFIG_ENTRY(RATEPROBE_ACCOUNT_SERVICE_HOST),
    CONFIG_ENTRY(RATEPROBE_DEFAULT_SERVER),      CONFIG_ENTRY(RATEPROBE_SECONDARY_SERVER_HOST),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_1),  CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_2),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_3),  CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_4),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_5),  CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_6),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_7),  CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_8),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_9),  CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_10),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_11), CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_12),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_13), CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_14),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_15), CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_16),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_17), CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_18),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_19), CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_20),
    CONFIG_ENTRY(RATEPROBE_CITY_SERVER_HOST_21),
};
constexpr int EntryCount = sizeof Entries / sizeof Entries[0];
static_assert(EntryCount == FirstCityIndex + CityServerCount, "one entry per city server");

struct Config {
    char values[EntryCount][ConfigTextSize];
    char caFile[MAX_PATH];

    Config() {
        for (int i = 0; i < EntryCount; ++i) {
            if (!ReadEnvironment(Entries[i].name, values[i], ConfigTextSize))
                CopyBounded(values[i], ConfigTextSize, 0, Entries[i].fallback);
        }
        if (!ReadEnvironment("RATEPROBE_CA_FILE", caFile, sizeof caFile))
            caFile[0] = '\0';
    }

    // False when the variable is unset, empty or longer than the field.
    static bool ReadEnvironment(const char* name, char* out, unsigned outSize) {
        DWORD n = GetEnvironmentVariableA(name, out, outSize);
        return n > 0 && n < outSize;
    }
};

// Built on first use; C++ makes that safe when threads race for it.
const Config& Current() {
    static const Config config;
    return config;
}

}  // namespace

const char* WebServiceHost() {
    return Current().values[WebIndex];
}
const char* AccountServiceHost() {
    return Current().values[AccountIndex];
}
const char* DefaultServer() {
    return Current().values[DefaultIndex];
}
const char* SecondaryServerHost() {
    return Current().values[SecondaryIndex];
}
const char* ExtraCaFile() {
    return Current().caFile;
}

const char* ServerHostTable(int index) {
    if (index == 0)
        return DefaultServer();
    if (index < 1 || index > CityServerCount)
        return "";
    return Current().values[FirstCityIndex + index - 1];
}
