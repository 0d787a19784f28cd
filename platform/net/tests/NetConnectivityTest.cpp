// The connectivity test: overrides by setter and environment, and the
// interfaces' own answer.

#include <optional>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/net/Connectivity.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::net {
namespace {

// One row: the value written to ORVSIGNER_NET_CONNECTED, the override passed to the setter, and
// the expected answer.
struct ConnCase {
    const char* name;
    const char* env;
    std::optional<bool> setter;
    std::optional<bool> expected;  // nullopt: the interfaces decide
};
// Readable test names in CTest.
inline void PrintTo(const ConnCase& c, std::ostream* os) { *os << c.name; }

class NetConnectivity : public ::testing::TestWithParam<ConnCase> {
protected:
    // Clears the process-wide override so no row leaks its setter into a later test.
    ~NetConnectivity() override { Connectivity::setOverride(std::nullopt); }
    orv::testing::TempStateTree tree;
};

TEST_P(NetConnectivity, OverridesWinInOrder) {
    const auto& c = GetParam();
    tree.set("ORVSIGNER_NET_CONNECTED", c.env);
    Connectivity::setOverride(c.setter);
    // For rows without an expected value, the answer must equal the interfaces' own, so
    // "NoOverride" and "EnvGarbageIgnored" pass only when isConnected falls through to the
    // interfaces.
    bool expected = c.expected ? *c.expected : Connectivity::interfacesConnected();
    EXPECT_EQ(Connectivity::isConnected(), expected);
}

// Together the rows fix the order: the setter beats the environment, the environment beats the
// interfaces, and only "0" and "1" count as overrides.
INSTANTIATE_TEST_SUITE_P(NetConnectivityCases, NetConnectivity,
                         ::testing::Values(ConnCase{"EnvOff", "0", std::nullopt, false}, ConnCase{"EnvOn", "1", std::nullopt, true},
                                           ConnCase{"SetterBeatsEnvOn", "1", false, false}, ConnCase{"SetterBeatsEnvOff", "0", true, true},
                                           ConnCase{"NoOverride", "", std::nullopt, std::nullopt},
                                           ConnCase{"EnvGarbageIgnored", "yes", std::nullopt, std::nullopt}),
                         [](const ::testing::TestParamInfo<ConnCase>& i) { return std::string(i.param.name); });

// Two calls in a row must agree.
TEST(NetConnectivityInterfaces, AnswerIsStableAndDoesNotThrow) {
    orv::testing::TempStateTree tree;
    bool first = Connectivity::interfacesConnected();
    EXPECT_EQ(Connectivity::interfacesConnected(), first);
}

}  // namespace
}  // namespace orv::net
