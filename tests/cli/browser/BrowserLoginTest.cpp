// The browser sign-in end to end: DUVRAN_BROWSER names a small script that plays the user's
// browser, visiting the approval page's answer address (which the test hub points straight at the
// listener) once the script has exited, as a browser that opens a tab does.
#include "cli/browser/BrowserLogin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "contracts/api/CliLogin.h"
#include "platform/console/Environment.h"
#include "platform/files/Files.h"
#include "support/ScriptedBrowser.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;

const std::string kPage = "/approved?code=abc%2B1+2%C3%A9&state=req-1";

std::string Started(const std::string& pageUrl, std::string_view expiresAt = "2024-01-02T03:09:05Z") {
    return R"({"requestId":"req-1","redeemSecret":"s3cret","expiresAt":")" + std::string(expiresAt) +
           R"(","pageUrl":")" + pageUrl + R"("})";
}

// A sign-in against the HTTPS test hub, whose authority is the one being pinned.
class BrowserLoginTest : public ::testing::Test {
  protected:
    BrowserLoginTest() { shell_.Variable("DUVRAN_BROWSER", browser_.Program()); }

    // The hub starts the sign-in with an approval page on the listener itself.
    void StartsWithPage(std::string path, std::string_view expiresAt = "2024-01-02T03:09:05Z") {
        hub_.On("POST", "/api/v1/auth/cli-login/_start",
                [path = std::move(path), expiresAt = std::string(expiresAt)](const RecordedRequest& request) {
                    auto start = DuvranClient::Read<contracts::CliLoginStart>(request.body);
                    return HubReply::Json(
                        200, Started("http://127.0.0.1:" + std::to_string(start.port) + path, expiresAt));
                });
    }

    std::optional<SignedIn> SignIn(const std::string& steps, std::optional<std::string> authority = {},
                                   std::stop_token cancel = {}) {
        browser_.Plan(steps);
        BrowserLoginOptions options;
        options.AnswerWait = 300ms;
        return BrowserLogin::Key(shell_.Shell(), hub_.Url(), "duvran login " + hub_.Url(),
                                 authority.value_or(hub_.AuthorityPem()), cancel, options);
    }

    CliError Refusal(const std::string& steps, std::optional<std::string> authority = {}) {
        try {
            SignIn(steps, std::move(authority));
        } catch (const CliException& refusal) {
            return refusal.Error();
        }
        ADD_FAILURE() << "no refusal";
        return {};
    }

    std::string Reply(int visit) { return browser_.Reply(visit); }

    bool BrowserRan() const { return browser_.Ran(); }

    std::vector<RecordedRequest> Redeems() const {
        std::vector<RecordedRequest> redeems;
        for (auto& request : hub_.Requests()) {
            if (request.path.ends_with("/redeem")) redeems.push_back(request);
        }
        return redeems;
    }

    testing::ScriptedBrowser browser_;
    TestHub hub_{{.https = true}};
    testing::TestShell shell_;
};

TEST_F(BrowserLoginTest, TheBrowsersCodeIsRedeemedForAKey) {
    StartsWithPage(kPage);
    hub_.On(
        "POST", "/api/v1/auth/cli-login/req-1/redeem",
        HubReply::Json(200, R"({"key":{"id":"k1"},"credential":"dk_new"})").With("Duvran-Position", "17"));

    // A silent connection, a request without a query and a wrong state come first: each is dropped
    // or refused, and the sign-in goes on waiting.
    auto signedIn = SignIn("silent favicon wrong right");
    ASSERT_TRUE(signedIn.has_value());
    EXPECT_EQ(signedIn->Key, "dk_new");
    EXPECT_EQ(signedIn->Position, 17);

    auto requests = hub_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& start = requests[0];
    EXPECT_EQ(start.Header("X-Duvran-Request"), "1");
    EXPECT_EQ(start.Header("Authorization"), std::nullopt);
    auto body = DuvranClient::Read<contracts::CliLoginStart>(start.body);
    EXPECT_EQ(start.body, R"({"client":"cli","port":)" + std::to_string(body.port) + R"(,"machineName":")" +
                              console::MachineName() + R"("})");
    const RecordedRequest& redeem = requests[1];
    EXPECT_EQ(redeem.method, "POST");
    EXPECT_EQ(redeem.Header("X-Duvran-Request"), "1");
    EXPECT_EQ(DuvranClient::Read<contracts::CliLoginRedeem>(redeem.body),
              (contracts::CliLoginRedeem{text::Secret("abc+1+2é"), text::Secret("s3cret")}));

    const std::string page = "http://127.0.0.1:" + std::to_string(body.port) + kPage;
    EXPECT_EQ(shell_.Out(), "Approve this login in the browser at " + page + ".\n");
    EXPECT_EQ(shell_.Error(), "");
    EXPECT_EQ(Reply(2), "");  // dropped without a reply
    EXPECT_EQ(Reply(3), BrowserLogin::Content("400 Bad Request", BrowserLogin::kMismatch));
    EXPECT_EQ(Reply(4), BrowserLogin::Content("200 OK", BrowserLogin::kApproved));
}

TEST_F(BrowserLoginTest, AWrongStateIsRefusedAndNothingIsRedeemed) {
    StartsWithPage(kPage, "2024-01-02T03:04:06Z");  // a second after the shell's "now"
    EXPECT_EQ(Refusal("wrong"), BrowserLogin::ExpiredLogin());
    EXPECT_EQ(Reply(1), BrowserLogin::Content("400 Bad Request", BrowserLogin::kMismatch));
    EXPECT_TRUE(Redeems().empty());
    EXPECT_EQ(BrowserLogin::ExpiredLogin(),
              CliError(1, "The login expired before it was approved.",
                       std::vector<std::string>{"Run the command again to start a new login."}));
}

TEST_F(BrowserLoginTest, AnEmptyCodeIsRefusedLikeAWrongState) {
    StartsWithPage("/approved?state=req-1&code=", "2024-01-02T03:04:06Z");
    EXPECT_EQ(Refusal("right"), BrowserLogin::ExpiredLogin());
    EXPECT_EQ(Reply(1), BrowserLogin::Content("400 Bad Request", BrowserLogin::kMismatch));
    EXPECT_TRUE(Redeems().empty());
}

TEST_F(BrowserLoginTest, AnApprovalWindowAlreadyClosedEndsAtOnce) {
    StartsWithPage(kPage, "2024-01-02T03:04:05Z");
    EXPECT_EQ(Refusal(""), BrowserLogin::ExpiredLogin());
    EXPECT_TRUE(Redeems().empty());
}

TEST_F(BrowserLoginTest, TheRunsCancellationEndsTheWait) {
    StartsWithPage(kPage);
    std::stop_source run;
    std::thread interrupt([&] {
        for (int i = 0; i < 1000 && shell_.Out().empty(); ++i) std::this_thread::sleep_for(5ms);
        run.request_stop();
    });
    EXPECT_THROW(SignIn("", std::nullopt, run.get_token()), OperationCancelled);
    interrupt.join();
    EXPECT_TRUE(Redeems().empty());
}

TEST_F(BrowserLoginTest, ARedeemRefusedForNowWaitsForAnotherApproval) {
    StartsWithPage(kPage);
    hub_.On("POST", "/api/v1/auth/cli-login/req-1/redeem", HubReply::Json(400, R"({"code":"bad_code"})"));
    hub_.On("POST", "/api/v1/auth/cli-login/req-1/redeem", HubReply::Json(409, R"({"code":"conflict"})"));
    hub_.On("POST", "/api/v1/auth/cli-login/req-1/redeem", HubReply::Json(200, R"({"key":"dk_third"})"));
    auto signedIn = SignIn("right right right");
    ASSERT_TRUE(signedIn.has_value());
    EXPECT_EQ(signedIn->Key, "dk_third");
    EXPECT_EQ(signedIn->Position, 0);
    EXPECT_EQ(Redeems().size(), 3u);
}

TEST_F(BrowserLoginTest, AFinalRefusalOrAnUnreadableKeyEndsTheSignIn) {
    const std::string login = "duvran login " + hub_.Url();
    struct Case {
        const char* name;
        HubReply redeem;
        CliError error;
    } cases[] = {
        {"already redeemed", HubReply::Json(409, R"({"code":"cli_login_already_redeemed","detail":"Used."})"),
         ApiFailure::From(login, 409, contracts::ApiError{"cli_login_already_redeemed", "Used.", {}},
                          std::nullopt)},
        {"expired", HubReply::Json(401, R"({"code":"cli_login_expired"})"),
         ApiFailure::From(login, 401, contracts::ApiError{"cli_login_expired", {}, {}}, std::nullopt)},
        {"gone", HubReply::Status(404), ApiFailure::From(login, 404, std::nullopt, std::nullopt)},
        {"a key document without its text", HubReply::Json(200, R"({"key":{"id":"k1"}})"),
         ApiFailure::UnreadableReply()},
        {"a credential that isn't text", HubReply::Json(200, R"({"key":{"id":"k1"},"credential":{}})"),
         ApiFailure::UnreadableReply()},
        {"an empty key text", HubReply::Json(200, R"({"key":""})"), ApiFailure::UnreadableReply()},
        {"null", HubReply::Json(200, "null"), ApiFailure::UnreadableReply()},
        {"not JSON", HubReply::Text(200, "key"), ApiFailure::UnreadableReply()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartsWithPage(kPage);
        hub_.On("POST", "/api/v1/auth/cli-login/req-1/redeem", c.redeem);
        EXPECT_EQ(Refusal("right"), c.error);
        EXPECT_EQ(hub_.Unused(), 0u);
    }
}

TEST_F(BrowserLoginTest, AnAddressThatIsNotAPlainWebAddressIsNeverOpened) {
    struct Case {
        const char* name;
        std::string pageUrl;
        const char* steps;
        bool ran;
    } cases[] = {
        {"a space", "http://127.0.0.1:1/approve?x=a b", "right", false},
        {"a tab", "http://127.0.0.1:1/approve\\t", "right", false},
        {"a double quote", "http://127.0.0.1:1/\\\"x", "right", false},
        {"a file", "file:///etc/passwd", "right", false},
        {"a script", "javascript:alert(1)", "right", false},
        {"relative", "/approve?code=1", "right", false},
        {"the browser fails", "http://127.0.0.1:1/approve", "fail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser_.Forget();
        hub_.On("POST", "/api/v1/auth/cli-login/_start", HubReply::Json(200, Started(c.pageUrl)));
        EXPECT_EQ(SignIn(c.steps), std::nullopt);
        EXPECT_EQ(BrowserRan(), c.ran);
        EXPECT_EQ(shell_.Out(), "");
    }
    EXPECT_TRUE(Redeems().empty());
}

TEST_F(BrowserLoginTest, TheStartsFailures) {
    const std::string login = "duvran login " + hub_.Url();
    {
        SCOPED_TRACE("refused");
        hub_.On("POST", "/api/v1/auth/cli-login/_start", HubReply::Json(403, R"({"code":"forbidden"})"));
        EXPECT_EQ(Refusal("right"),
                  ApiFailure::From(login, 403, contracts::ApiError{"forbidden", {}, {}}, std::nullopt));
    }
    {
        SCOPED_TRACE("without a request id");
        hub_.On("POST", "/api/v1/auth/cli-login/_start",
                HubReply::Json(
                    200, R"({"redeemSecret":"s","expiresAt":"2024-01-02T03:09:05Z","pageUrl":"http://x/"})"));
        EXPECT_EQ(Refusal("right"), ApiFailure::UnreadableReply());
    }
    {
        SCOPED_TRACE("without an expiry");
        hub_.On("POST", "/api/v1/auth/cli-login/_start",
                HubReply::Json(200, R"({"requestId":"r","redeemSecret":"s","pageUrl":"http://x/"})"));
        EXPECT_EQ(Refusal("right"), ApiFailure::UnreadableReply());
    }
    {
        SCOPED_TRACE("an authority that didn't sign the hub's certificate");
        EXPECT_EQ(Refusal("right", testing::Pinning().r.Own().certificatePem),
                  ApiFailure::Untrusted(hub_.Url(), login));
    }
    EXPECT_FALSE(BrowserRan());
    EXPECT_EQ(hub_.Unused(), 0u);
}

TEST(BrowserLogin, ReadsTheBrowsersAnswerFromTheRequestLine) {
    using Answer = BrowserLogin::Answer;
    struct Case {
        const char* name;
        std::string head;
        std::optional<Answer> answer;
    } cases[] = {
        {"code and state", "GET /cb?code=a%2Fb+c&state=s HTTP/1.1\r\nHost: x\r\n\r\n", Answer{"a/b+c", "s"}},
        {"a later one wins, names decoded", "GET /?code=1&%63ode=2&state=s&state=t HTTP/1.1\r\n\r\n",
         Answer{"2", "t"}},
        {"pieces without '=' skipped", "GET /?code&state=s&&x=1 HTTP/1.1\r\n\r\n", Answer{std::nullopt, "s"}},
        {"an empty value", "GET /?code=&state= HTTP/1.0\r\n\r\n", Answer{"", ""}},
        {"only the first '=' splits", "GET /?code=a=b HTTP/1.1\r\n\r\n", Answer{"a=b", std::nullopt}},
        {"a bad escape stays", "GET /?code=%zz%4 HTTP/1.1\r\n\r\n", Answer{"%zz%4", std::nullopt}},
        {"any method", "BREW /?state=s HTTP/1.1\r\n\r\n", Answer{std::nullopt, "s"}},
        {"no query: an icon", "GET /favicon.ico HTTP/1.1\r\n\r\n", std::nullopt},
        {"not HTTP", "GET /?code=1 SPDY/3\r\n\r\n", std::nullopt},
        {"two parts", "GET /?code=1\r\n\r\n", std::nullopt},
        {"two spaces make an empty target", "GET  /?code=1 HTTP/1.1\r\n\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserLogin::Parse(c.head), c.answer);
    }
}

TEST(BrowserLogin, OnlyThreeRefusalsOfTheRedeemAreFinal) {
    struct Case {
        int status;
        std::optional<std::string_view> code;
        bool final;
    } cases[] = {
        {404, std::nullopt, true},
        {404, "anything", true},
        {401, "cli_login_expired", true},
        {401, "unauthorized", false},
        {409, "cli_login_already_redeemed", true},
        {409, "cli_login_expired", false},
        {400, "cli_login_expired", false},
        {500, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::string(c.code.value_or("-")));
        EXPECT_EQ(BrowserLogin::Final(c.status, c.code), c.final);
    }
}

TEST(BrowserLogin, ThePagesAreWholeHttpReplies) {
    EXPECT_EQ(
        BrowserLogin::Content("200 OK", "<p>Hi</p>"),
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
        "Content-Length: 66\r\n\r\n<html><body style=\"font-family: system-ui\"><p>Hi</p></body></html>");
    EXPECT_EQ(BrowserLogin::kApproved,
              "<p>Successfully authenticated Duvran CLI. You may now close this tab and return to the "
              "terminal.</p>");
    EXPECT_EQ(BrowserLogin::kMismatch,
              "<p>This approval doesn't match the login the terminal started. Approve the one the "
              "terminal opened.</p>");
}

}  // namespace
}  // namespace duvran::cli
