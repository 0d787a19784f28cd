// The error table: every row is unique and named, every libcurl failure maps
// to a failure, and the numbers callers rely on come out as WinInet gives them.

#include <set>
#include <string>
#include <utility>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/net/ErrorTable.h"
#include "platform/net/NetError.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::net {
namespace {

TEST(NetErrorTable, RowsAreUniqueAndNamed) {
    orv::testing::TempStateTree tree;
    std::set<std::pair<ErrorSource, long>> seen;
    for (const auto& row : kErrorTable) {
        EXPECT_TRUE(seen.insert({row.source, row.code}).second)
            << "duplicate row for source " << static_cast<int>(row.source) << " code " << row.code;
        EXPECT_FALSE(row.why.empty()) << "row " << row.code << " has no reason";
        EXPECT_STRNE(errorName(row.error), "unknown") << "number " << row.error << " has no name";
        // Only success maps to 0.
        EXPECT_EQ(row.error == error::kSuccess, row.source == ErrorSource::Curl && row.code == CURLE_OK);
    }
}

TEST(NetErrorTable, EveryCurlFailureIsAFailure) {
    orv::testing::TempStateTree tree;
    for (long code = 1; code < CURL_LAST; ++code)
        EXPECT_NE(mapCurlResult(code, X509_V_OK, 0), error::kSuccess) << "CURLcode " << code;
    EXPECT_EQ(mapCurlResult(CURLE_OK, X509_V_OK, 0), error::kSuccess);
}

TEST(NetErrorTable, EveryConditionHasARow) {
    orv::testing::TempStateTree tree;
    for (long c = static_cast<long>(Condition::ReceiveTimedOut); c <= static_cast<long>(Condition::Cancelled); ++c)
        EXPECT_NE(findErrorMapping(ErrorSource::Condition, c), nullptr) << "condition " << c;
}

struct CurlCase {
    long curl;
    long verify;
    long osErrno;
    NetError expected;
};
// Readable test names in CTest.
inline void PrintTo(const CurlCase& c, std::ostream* os) { *os << "curl " << c.curl << " verify " << c.verify << " errno " << c.osErrno; }

class NetErrorTableCurl : public ::testing::TestWithParam<CurlCase> {};

TEST_P(NetErrorTableCurl, MapsToTheWinInetNumber) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    EXPECT_EQ(mapCurlResult(c.curl, c.verify, c.osErrno), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    NetTable, NetErrorTableCurl,
    ::testing::Values(CurlCase{CURLE_OPERATION_TIMEDOUT, 0, 0, 12002},
                      CurlCase{CURLE_OUT_OF_MEMORY, 0, 0, 12004},
                      CurlCase{CURLE_URL_MALFORMAT, 0, 0, 12005},
                      CurlCase{CURLE_COULDNT_RESOLVE_HOST, 0, 0, 12007},
                      CurlCase{CURLE_COULDNT_RESOLVE_PROXY, 0, 0, 12007},
                      CurlCase{CURLE_COULDNT_CONNECT, 0, ECONNREFUSED, 12029},
                      CurlCase{CURLE_PARTIAL_FILE, 0, 0, 12030},
                      CurlCase{CURLE_RECV_ERROR, 0, 0, 12030},
                      CurlCase{CURLE_RECV_ERROR, 0, ECONNRESET, 12031},
                      CurlCase{CURLE_SEND_ERROR, 0, ECONNRESET, 12031},
                      CurlCase{CURLE_SEND_ERROR, 0, EPIPE, 12030},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, 0, 12037},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_NOT_YET_VALID, 0, 12037},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_OK, 0, 12038},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_UNSPECIFIED, 0, 12038},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_HOSTNAME_MISMATCH, 0, 12038},
                      CurlCase{CURLE_SSL_CLIENTCERT, 0, 0, 12044},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0, 12045},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, 0, 12045},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, 0, 12045},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_REVOKED, 0, 12170},
                      CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_CHAIN_TOO_LONG, 0, 12169},
                      CurlCase{CURLE_GOT_NOTHING, 0, 0, 12152},
                      CurlCase{CURLE_WEIRD_SERVER_REPLY, 0, 0, 12152},
                      CurlCase{CURLE_TOO_MANY_REDIRECTS, 0, 0, 12156},
                      CurlCase{CURLE_SSL_CONNECT_ERROR, 0, 0, 12157},
                      CurlCase{CURLE_UNSUPPORTED_PROTOCOL, 0, 0, 12006},
                      CurlCase{9999, 0, 0, 12004}),
    [](const ::testing::TestParamInfo<CurlCase>& i) {
        return "Curl" + std::to_string(i.param.curl) + "Verify" + std::to_string(i.param.verify) + "Errno" +
               std::to_string(i.param.osErrno);
    });

struct ErrnoCase {
    int err;
    NetError connect;
    NetError io;
};
// Readable test names in CTest.
inline void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << "errno " << c.err; }

class NetErrorTableErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(NetErrorTableErrno, SocketErrorsMapPerOperation) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    EXPECT_EQ(mapConnectErrno(c.err), c.connect);
    EXPECT_EQ(mapIoErrno(c.err), c.io);
}

INSTANTIATE_TEST_SUITE_P(NetTable, NetErrorTableErrno,
                         ::testing::Values(ErrnoCase{ECONNREFUSED, 12029, 12029}, ErrnoCase{ETIMEDOUT, 12002, 12002},
                                           ErrnoCase{ECONNRESET, 12031, 12031}, ErrnoCase{EPIPE, 12030, 12030},
                                           ErrnoCase{EHOSTUNREACH, 12029, 12029},
                                           ErrnoCase{EACCES, 12029, 12030}),
                         [](const ::testing::TestParamInfo<ErrnoCase>& i) { return "Errno" + std::to_string(i.param.err); });

TEST(NetErrorTable, ConditionsGiveTheirNumbers) {
    orv::testing::TempStateTree tree;
    EXPECT_EQ(mapCondition(Condition::ReceiveTimedOut), 12002u);
    EXPECT_EQ(mapCondition(Condition::ClientCertificateRequested), 12044u);
    EXPECT_EQ(mapCondition(Condition::HeaderRejected), 12153u);
    EXPECT_EQ(mapCondition(Condition::HttpsToHttpRedirect), 12040u);
    EXPECT_EQ(mapCondition(Condition::NameNotResolved), 12007u);
    EXPECT_EQ(mapCondition(Condition::HeadCutShort), 12030u) << "the number of a broken receive";
}

}  // namespace
}  // namespace orv::net
