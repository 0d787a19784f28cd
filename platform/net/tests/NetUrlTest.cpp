// Splitting URLs: ports (explicit ones honoured), paths, queries, refusals.

#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/net/HttpConnection.h"
#include "platform/net/Url.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::net {
namespace {

struct UrlCase {
    const char* name;
    const char* url;
    bool valid;
    const char* scheme;
    const char* host;
    unsigned port;
    bool explicitPort;
    const char* object;
};
// Readable test names in CTest.
inline void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class NetUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(NetUrl, Cracks) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    auto parts = crackUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.valid) << c.url;
    if (!c.valid) return;
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->explicitPort, c.explicitPort);
    EXPECT_EQ(parts->objectName(), c.object);
    auto conn = HttpConnection::fromUrl(*parts);
    EXPECT_EQ(conn.effectivePort(), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    NetUrls, NetUrl,
    ::testing::Values(
        UrlCase{"CrlDefaultPort", "http://lcr.teste.orv.example/ac/lcr.crl", true, "http", "lcr.teste.orv.example", 80, false,
                "/ac/lcr.crl"},
        UrlCase{"HttpsExplicitPortAndQuery", "https://act.teste.orv.example:8443/tsp?a=1&b=2", true, "https", "act.teste.orv.example", 8443, true,
                "/tsp?a=1&b=2"},
        UrlCase{"HttpsDefaultPort", "https://act.teste.orv.example/tsp", true, "https", "act.teste.orv.example", 443, false, "/tsp"},
        UrlCase{"UpperCaseScheme", "HTTP://Example.ORG", true, "http", "Example.ORG", 80, false, "/"},
        UrlCase{"IpWithPortNoPath", "http://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, true, "/"},
        UrlCase{"Ipv6Literal", "http://[::1]:81/x", true, "http", "[::1]", 81, true, "/x"},
        UrlCase{"NoScheme", "lcr.teste.orv.example/x.crl", false, "", "", 0, false, ""},
        UrlCase{"PortOutOfRange", "http://host:99999/", false, "", "", 0, false, ""},
        UrlCase{"ControlCharacters", "http://host/a\r\nInjected: 1", false, "", "", 0, false, ""},
        UrlCase{"Empty", "", false, "", "", 0, false, ""}),
    [](const ::testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

TEST(NetUrlCredentials, UserAndPasswordAreDecoded) {
    orv::testing::TempStateTree tree;
    auto parts = crackUrl("http://ana%40orv:s%3Acret@127.0.0.1/");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->user, "ana@orv");
    EXPECT_EQ(parts->password, "s:cret");
}

}  // namespace
}  // namespace orv::net
