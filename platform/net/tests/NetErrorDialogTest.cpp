// The error-dialog seam: no handler answers "cancelled" at once; a handler
// sees the failure and may supply credentials before asking for a retry.

#include <chrono>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/ErrorDialog.h"

namespace orv::net::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;

class NetErrorDialog : public NetTest {
protected:
    ~NetErrorDialog() override { ErrorDialog::setHandler({}); }
    LoopbackHttpServer server;
    HttpSession session{"OrvSigner", ProxySettings::direct()};
};

TEST_F(NetErrorDialog, WithoutAHandlerItCancelsAtOnce) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorDialog::show(nullptr, error::kCannotConnect, 7), error::kCancelled);
    EXPECT_EQ(ErrorDialog::show(nullptr, 0, 7), error::kCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(NetErrorDialog, HandlerAnswersAChallengeAndTheRequestIsSentAgain) {
    server.serveWithBasicAuth("/crl", "ana", "s3cret", Response::ok("CRL"));
    int calls = 0;
    ErrorDialog::setHandler([&calls](const ErrorDialog::Context& ctx) {
        ++calls;
        EXPECT_EQ(ctx.httpStatus, 401);
        EXPECT_EQ(ctx.flags, ErrorDialog::kFilterForErrors | ErrorDialog::kChangeOptions | ErrorDialog::kGenerateData);
        ctx.request->setCredentials("ana", "s3cret");
        return error::kForceRetry;
    });
    HttpRequest req(session, HttpConnection::fromUrl(*crackUrl(server.url("/crl"))));
    ASSERT_EQ(req.open("GET", "/crl"), 0u);
    ASSERT_EQ(req.send(), 0u);
    ASSERT_EQ(req.statusCode(), 401);
    EXPECT_EQ(ErrorDialog::show(&req, 0, 7), error::kForceRetry);
    ASSERT_EQ(req.send(), 0u);
    EXPECT_EQ(req.statusCode(), 200);
    EXPECT_EQ(req.body(), "CRL");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orv::net::test
