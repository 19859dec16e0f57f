// The host configuration: the server list's table and its bounds. (The
// environment overrides are what every web-service test runs on.)
#include "EngineConfig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(EngineConfig, ServerHostTable) {
    EXPECT_STREQ(ServerHostTable(0), DefaultServer());
    std::set<std::string> cities;
    for (int i = 1; i <= CityServerCount; ++i) {
        EXPECT_STRNE(ServerHostTable(i), "") << i;
        cities.insert(ServerHostTable(i));
    }
    EXPECT_EQ(cities.size(), static_cast<size_t>(CityServerCount));
    EXPECT_STREQ(ServerHostTable(-1), "");
    EXPECT_STREQ(ServerHostTable(ServerHostCount), "");
}

}  // namespace
