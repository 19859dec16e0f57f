// Compiled-in defaults come as macros named like the environment variables
// that replace them, the city servers' as one list (RATEPROBE_CITY_SERVER_HOSTS,
// see app/engine/CMakeLists.txt).
#include "EngineConfig.h"

#include "EngineText.h"

#include <cstdio>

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
    CONFIG_ENTRY(RATEPROBE_WEB_SERVICE_HOST),
    CONFIG_ENTRY(RATEPROBE_ACCOUNT_SERVICE_HOST),
    CONFIG_ENTRY(RATEPROBE_DEFAULT_SERVER),
    CONFIG_ENTRY(RATEPROBE_SECONDARY_SERVER_HOST),
};
static_assert(sizeof Entries / sizeof Entries[0] == FirstCityIndex, "one entry per index");

// City i (from 1) is RATEPROBE_CITY_SERVER_HOST_<i>.
const char* const CityDefaults[] = {RATEPROBE_CITY_SERVER_HOSTS};
static_assert(sizeof CityDefaults / sizeof CityDefaults[0] == CityServerCount,
              "one default per city server");

constexpr int ValueCount = FirstCityIndex + CityServerCount;

struct Config {
    char values[ValueCount][ConfigTextSize];
    char caFile[MAX_PATH];

    Config() {
        for (int i = 0; i < FirstCityIndex; ++i)
            Load(Entries[i].name, Entries[i].fallback, values[i]);
        for (int city = 1; city <= CityServerCount; ++city) {
            char name[40];
            snprintf(name, sizeof name, "RATEPROBE_CITY_SERVER_HOST_%d", city);
            Load(name, CityDefaults[city - 1], values[FirstCityIndex + city - 1]);
        }
        if (!ReadEnvironment("RATEPROBE_CA_FILE", caFile, sizeof caFile))
            caFile[0] = '\0';
    }

    static void Load(const char* name, const char* fallback, char* out) {
        if (!ReadEnvironment(name, out, ConfigTextSize))
            CopyBounded(out, ConfigTextSize, 0, fallback);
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
