// The PIN of a token as its owner meets it: the default prompt (a scripted
// pinentry stand-in on PATH, the terminal through a pseudo-terminal, or
// nothing at all), one login per PIN typed counted by a PKCS#11 spy between
// the suite and SoftHSM2, the token's "count low" and "final try" flags in
// the prompt's text, a blocked PIN, two cards of one label and subject told
// apart by orv-certutil, and no PIN left in any file of the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "CryptTestSupport.h"
#include "CryptTokenSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DefaultPrompt.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* Label = "Cartao ICP Teste";
constexpr const char* Subject = "/C=BR/O=ICP-Brasil Teste/CN=TITULAR DO CARTAO";
constexpr const char* PinA = "pin-do-cartao-A-7731";
constexpr const char* PinB = "pin-do-cartao-B-5519";
constexpr const char* Wrong1 = "errado-numero-1-8842";
constexpr const char* Wrong2 = "errado-numero-2-9953";
constexpr const char* Wrong3 = "errado-numero-3-1064";

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string substituted(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [from, to] : values)
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}


// A pinentry stand-in speaking the Assuan protocol. It reads the token's
// serial from the description it is given and answers GETPIN with the next
// word of ORV_TEST_PIN_<serial> (ORV_TEST_PIN_none for a key file; "CANCEL"
// or none left: the user cancels). It logs every command but GETPIN's answer.
// The answers come through the environment, so no PIN is in any file.
constexpr const char* PinentryScript = R"(#!/bin/sh
dir="$ORV_TEST_PINENTRY_DIR"
serial=none
echo "OK Pleased to meet you"
while IFS= read -r line; do
  case "$line" in
    SETDESC*)
      printf '%s\n' "$line" >> "$dir/log"
      found=$(printf '%s' "$line" | sed -n 's/.*(serial \([0-9A-Za-z]*\)).*/\1/p')
      serial=${found:-none}
      echo "OK" ;;
    GETPIN)
      n=$(cat "$dir/count-$serial" 2>/dev/null || echo 0); n=$((n+1)); echo "$n" > "$dir/count-$serial"
      echo "GETPIN $serial $n" >> "$dir/log"
      eval "answers=\${ORV_TEST_PIN_$serial:-}"
      answer=$(echo "$answers" | cut -d' ' -f"$n")
      if [ -z "$answer" ] || [ "$answer" = CANCEL ]; then
        echo "ERR 83886179 Operation cancelled <Pinentry>"
      else
        echo "D $answer"; echo "OK"
      fi ;;
    BYE) echo "OK closing connection"; exit 0 ;;
    *) printf '%s\n' "$line" >> "$dir/log"; echo "OK" ;;
  esac
done
)";

// Two SoftHSM2 cards with the same label and the same holder (one RSA, one
// EC), reached through the spy, each linked into "MY" by orv-certutil with
// the stand-in answering their PINs.
class TwoCards {
public:
    explicit TwoCards(int triesAllowed = 0)
        : a(tree, Label, PinA), b(tree, Label, PinB) {
        const auto [keyA, certA] = makeKeyAndCertificate(tree.root() / "a", "RSA", Subject, "8101");
        const auto [keyB, certB] = makeKeyAndCertificate(tree.root() / "b", "EC", Subject, "8102");
        a.add(keyA, certA, "a1", "chave A");
        b.add(keyB, certB, "b2", "chave B");
        fs::remove(keyA);
        fs::remove(keyB);
        tree.set("ORV_SPY_MODULE", SoftHsmModule);
        tree.set("ORV_SPY_LOG", spyLog());
        if (triesAllowed > 0) tree.set("ORV_SPY_TRIES", std::to_string(triesAllowed));
        const fs::path bin = tree.root() / "bin";
        fs::create_directories(bin);
        {
            std::ofstream script(bin / "pinentry");
            script << PinentryScript;
        }
        fs::permissions(bin / "pinentry", fs::perms::owner_all);
        fs::create_directories(pinentryDir());
        const char* path = std::getenv("PATH");
        tree.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
        tree.set("ORVSIGNER_PINENTRY", "pinentry");
        tree.set("ORV_TEST_PINENTRY_DIR", pinentryDir());
        KeyProvider::setPassphrasePrompt({});
    }

    fs::path spyLog() const { return tree.root() / "spy.log"; }
    fs::path pinentryDir() const { return tree.root() / "pinentry"; }

    // What the user will type at the next prompts for each card, in order
    // (card A, card B); earlier answers and logs are forgotten.
    void willType(const std::string& forA, const std::string& forB = {}) {
        tree.set("ORV_TEST_PIN_" + a.serial(), forA);
        tree.set("ORV_TEST_PIN_" + b.serial(), forB);
        for (const auto& entry : fs::directory_iterator(pinentryDir())) fs::remove(entry.path());
    }
    // The descriptions the prompts showed, one per ask, in order.
    std::vector<std::string> descriptions() const {
        std::vector<std::string> out;
        for (const auto& l : lines(fileText(pinentryDir() / "log")))
            if (l.rfind("SETDESC ", 0) == 0) out.push_back(l.substr(8));
        return out;
    }
    // The logins the token `serial` saw.
    std::size_t logins(const std::string& serial) const {
        std::size_t n = 0;
        for (const auto& l : lines(fileText(spyLog())))
            if (l.rfind("login " + serial + " ", 0) == 0) ++n;
        return n;
    }

    // orv-certutil scan-token through the spy.
    int scanToken(const std::vector<std::string>& extra, std::string* out, const std::string& input = {}) {
        std::vector<std::string> args = {ORV_CERTUTIL, "scan-token", "--module", ORV_PKCS11_SPY};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, out, input);
    }

    // The certificate of card `which` ('A' or 'B') as "MY" holds it.
    std::optional<CertificateContext> linked(char which) const {
        for (const auto& c : CertificateStore::open(StoreScope::CurrentUser, "MY").certificates()) {
            auto link = c.properties().keyProviderLink();
            const std::string& serial = which == 'A' ? a.serial() : b.serial();
            if (link && link->location.find("serial=" + serial) != std::string::npos) return c;
        }
        return std::nullopt;
    }

    // Every file of the run that holds one of the test's PINs.
    std::vector<fs::path> filesHoldingAPin() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
            if (!entry.is_regular_file()) continue;
            const std::string text = fileText(entry.path());
            for (const char* pin : {PinA, PinB, Wrong1, Wrong2, Wrong3})
                if (text.find(pin) != std::string::npos) out.push_back(entry.path());
        }
        return out;
    }

    orv::testing::TempStateTree tree;
    SoftToken a;
    SoftToken b;
};

// A CMS message signed with the certificate's key, checked by openssl.
bool signsAndVerifies(const CertificateContext& cert, const fs::path& dir, std::string* output) {
    PrivateKey key = KeyProvider::acquire(cert);
    auto message = orv::cms::SignedDataMessage::createAttached(orv::cms::Bytes{'d', 'o', 'c'});
    orv::cms::SignerParams signer;
    signer.privateKey = key.evp();
    signer.certificate = cert.x509();
    signer.digest = orv::cms::DigestAlgorithm::Sha256;
    message.addSigner(signer);
    message.addCertificate(cert.x509());
    fs::create_directories(dir);
    const fs::path p7s = dir / "assinado.p7s";
    writeFile(p7s, message.encode());
    return run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                pki("chain.pem").string(), "-purpose", "any", "-out", (dir / "conteudo").string()},
               output) == 0;
}

// ---- one login per PIN typed --------------------------------------------------------

// Links card `which` into "MY" with orv-certutil (the PIN on standard input,
// the card chosen by serial) and forgets that login.
CertificateContext linkCard(TwoCards& cards, char which) {
    const SoftToken& card = which == 'A' ? cards.a : cards.b;
    std::string out;
    const int rc = cards.scanToken({"--token", card.serial(), "--pin-stdin"}, &out,
                                   std::string(which == 'A' ? PinA : PinB) + "\n");
    if (rc != 0) throw std::runtime_error("linking failed: " + out);
    fs::remove(cards.spyLog());
    auto cert = cards.linked(which);
    if (!cert) throw std::runtime_error("not linked: " + out);
    return *cert;
}

struct LoginCase {
    const char* name;
    char card;
    std::string typed;  // at this card's prompts, with {right} {wrong1} {wrong2} {wrong3}
    std::optional<CryptErrc> code;  // nullopt: the signature is made
    std::size_t logins;             // what the card saw
    std::size_t asks;
    // A part of the text of ask i (0-based), when given.
    std::vector<std::pair<std::size_t, const char*>> texts;
};

void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class CryptPinLogin : public ::testing::TestWithParam<LoginCase> {};

// A card that blocks its PIN after three wrong tries, behind the spy: the
// default prompt (the stand-in pinentry) asks, each PIN typed is one login,
// the prompt shows what the card says about its tries, a blocked PIN asks
// nothing, and no PIN is left in any file.
TEST_P(CryptPinLogin, EachPinTypedIsOneLogin) {
    const LoginCase& c = GetParam();
    TwoCards cards(3);
    StdinNotATerminal noTerminal;
    const CertificateContext cert = linkCard(cards, c.card);
    const SoftToken& card = c.card == 'A' ? cards.a : cards.b;
    const std::string typed = substituted(c.typed, {{"{right}", c.card == 'A' ? PinA : PinB},
                                                    {"{wrong1}", Wrong1},
                                                    {"{wrong2}", Wrong2},
                                                    {"{wrong3}", Wrong3}});
    if (c.card == 'A') cards.willType(typed);
    else cards.willType({}, typed);
    std::string message, verify;
    const fs::path dir = cards.tree.root() / "sig";
    if (c.code) {
        EXPECT_EQ(codeOf([&] { signsAndVerifies(cert, dir, &verify); }, &message), *c.code) << message;
        EXPECT_FALSE(fs::exists(dir / "assinado.p7s"));
        EXPECT_NE(message.find(card.serial()), std::string::npos) << message;
    } else {
        EXPECT_TRUE(signsAndVerifies(cert, dir, &verify)) << verify;
    }
    EXPECT_EQ(cards.logins(card.serial()), c.logins);
    const auto asked = cards.descriptions();
    ASSERT_EQ(asked.size(), c.asks);
    for (const auto& d : asked) {
        EXPECT_NE(d.find(std::string("\"") + Label + "\" (serial " + card.serial() + ")"), std::string::npos) << d;
        EXPECT_NE(d.find("TITULAR DO CARTAO"), std::string::npos) << d;
    }
    for (const auto& [i, text] : c.texts) {
        ASSERT_LT(i, asked.size());
        EXPECT_NE(asked[i].find(text), std::string::npos) << asked[i];
    }
    EXPECT_TRUE(cards.filesHoldingAPin().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pins, CryptPinLogin,
    ::testing::Values(
        LoginCase{"RightPin", 'A', "{right}", std::nullopt, 1, 1, {}},
        LoginCase{"RightPinOnTheEcCard", 'B', "{right}", std::nullopt, 1, 1, {}},
        LoginCase{"WrongOnceThenRight", 'A', "{wrong1} {right}", std::nullopt, 2, 2,
                  {{1, "The PIN given was wrong"}, {1, "few PIN tries are left"}}},
        LoginCase{"WrongUntilFinalTry", 'A', "{wrong1} {wrong2} {wrong3}", CryptErrc::BadPassphrase, 3, 3,
                  {{1, "few PIN tries are left"}, {2, "final try"}}},
        // The same wrong PIN typed again is not sent to the card.
        LoginCase{"SameWrongPinTwice", 'A', "{wrong1} {wrong1}", CryptErrc::BadPassphrase, 1, 2, {}},
        LoginCase{"Cancelled", 'B', "CANCEL", CryptErrc::Cancelled, 0, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three wrong PINs block the card: the next use asks nothing, tries nothing
// and says the PIN is blocked (the key is unavailable, not a wrong PIN).
TEST(CryptPinLogin, BlockedPinAsksNothing) {
    TwoCards cards(3);
    StdinNotATerminal noTerminal;
    const CertificateContext cert = linkCard(cards, 'A');
    cards.willType(std::string(Wrong1) + " " + Wrong2 + " " + Wrong3);
    std::string verify, message;
    EXPECT_EQ(codeOf([&] { signsAndVerifies(cert, cards.tree.root() / "1", &verify); }), CryptErrc::BadPassphrase);
    cards.willType(PinA);
    EXPECT_EQ(codeOf([&] { signsAndVerifies(cert, cards.tree.root() / "2", &verify); }, &message),
              CryptErrc::KeyUnavailable);
    EXPECT_NE(message.find("blocked"), std::string::npos) << message;
    EXPECT_TRUE(cards.descriptions().empty());
    EXPECT_EQ(cards.logins(cards.a.serial()), 3u);
}

// The card is taken out between linking and signing: the key is unavailable,
// no PIN is asked, nothing is written.
TEST(CryptPinLogin, CardRemovedAfterLinkingAsksNothing) {
    TwoCards cards;
    StdinNotATerminal noTerminal;
    const CertificateContext cert = linkCard(cards, 'B');
    fs::remove_all(cards.b.tokenFolder());
    cards.willType({}, PinB);
    std::string verify, message;
    EXPECT_EQ(codeOf([&] { signsAndVerifies(cert, cards.tree.root() / "sig", &verify); }, &message),
              CryptErrc::KeyUnavailable);
    EXPECT_NE(message.find("not present"), std::string::npos) << message;
    EXPECT_TRUE(cards.descriptions().empty());
    EXPECT_FALSE(fs::exists(cards.tree.root() / "sig" / "assinado.p7s"));
}

// ---- nothing can ask ------------------------------------------------------------

// No terminal and no pinentry: a clear failure at once, never a cancellation
// and never a wait.
TEST(CryptPinDefaultPrompt, NoTerminalAndNoPinentryFailsAtOnce) {
    TwoCards cards;
    StdinNotATerminal noTerminal;
    const CertificateContext cert = linkCard(cards, 'A');
    for (const char* pinentry : {"", "pinentry-que-nao-existe"}) {
        cards.tree.set("ORVSIGNER_PINENTRY", pinentry);
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }, &message), CryptErrc::PromptUnavailable);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_NE(message.find("cannot be asked"), std::string::npos) << message;
        EXPECT_NE(message.find("no terminal"), std::string::npos) << message;
    }
    EXPECT_EQ(cards.logins(cards.a.serial()), 0u);
    // A host prompt, when installed, is the one asked.
    RecordingPrompt prompt{std::string(PinA), {}};
    KeyProvider::setPassphrasePrompt(prompt.function());
    EXPECT_NO_THROW(KeyProvider::acquire(cert));
    KeyProvider::setPassphrasePrompt({});
    ASSERT_EQ(prompt.requests.size(), 1u);
    EXPECT_EQ(prompt.requests[0].tokenSerial, cards.a.serial());
    EXPECT_EQ(prompt.requests[0].triesState, PinTriesState::Unknown);
}

// ---- the terminal ---------------------------------------------------------------

struct TerminalCase {
    const char* name;
    const char* typed;                 // what the user types once the prompt shows
    std::optional<std::string> answer;  // nullopt: cancelled
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class CryptPinTerminal : public ::testing::TestWithParam<TerminalCase> {};

// Without pinentry the terminal asks, with echo off: what is typed is not
// shown; Ctrl-D on an empty line cancels.
TEST_P(CryptPinTerminal, AsksWithoutEcho) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    DefaultPromptOptions options;
    options.terminal = ::ptsname(master);
    options.answerTime = std::chrono::seconds(20);
    // Holds the slave open, so the master reads no hang-up between opens.
    const int slave = ::open(options.terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    std::string shown;
    std::thread user([&] {
        char buf[256];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        bool typed = false;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
            }
            if (!typed && shown.find("PIN: ") != std::string::npos) {
                const std::string keys = GetParam().typed;
                (void)!::write(master, keys.data(), keys.size());
                typed = true;
            } else if (typed && shown.rfind('\n') > shown.find("PIN: ")) {
                break;
            }
        }
    });
    PassphraseRequest request;
    request.keyDescription = "TITULAR DO CARTAO";
    request.tokenLabel = Label;
    request.tokenSerial = "0123abcd";
    request.attempt = 3;
    request.triesState = PinTriesState::FinalTry;
    std::optional<Secret> answer;
    EXPECT_NO_THROW(answer = askWithDefaultPrompt(request, options));
    user.join();
    ::close(slave);
    ::close(master);
    ASSERT_EQ(answer.has_value(), GetParam().answer.has_value());
    if (answer) {
        EXPECT_EQ(std::string(answer->view()), *GetParam().answer);
    }
    EXPECT_NE(shown.find("(serial 0123abcd)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("final try"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("segredo"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Keys, CryptPinTerminal,
                         ::testing::Values(TerminalCase{"Typed", "segredo-1234\n", std::string("segredo-1234")},
                                           TerminalCase{"CtrlD", "\x04", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- two cards of one label, linked on purpose ----------------------------------------

struct ScanCase {
    const char* name;
    std::string typedA, typedB;     // what is typed at card A's and card B's prompts
    std::vector<std::string> args;  // "{serialA}" stands for card A's serial
    const char* pinStdin;           // nullptr: no --pin-stdin
    int exitCode;
    bool linksA, linksB;
    std::size_t loginsA, loginsB;
    const char* output;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class CryptPinScan : public ::testing::TestWithParam<ScanCase> {};


TEST_P(CryptPinScan, EachTokenIsChosenAndUnlockedOnPurpose) {
    const ScanCase& c = GetParam();
    TwoCards cards;
    StdinNotATerminal noTerminal;
    const std::map<std::string, std::string> values = {{"{pinA}", PinA},     {"{pinB}", PinB},
                                                       {"{wrong1}", Wrong1}, {"{wrong2}", Wrong2},
                                                       {"{serialA}", cards.a.serial()}};
    cards.willType(substituted(c.typedA, values), substituted(c.typedB, values));
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(substituted(a, values));
    std::string input;
    if (c.pinStdin) {
        args.push_back("--pin-stdin");
        input = substituted(c.pinStdin, values) + "\n";
    }
    std::string out;
    EXPECT_EQ(cards.scanToken(args, &out, input), c.exitCode) << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
    EXPECT_EQ(cards.linked('A').has_value(), c.linksA) << out;
    EXPECT_EQ(cards.linked('B').has_value(), c.linksB) << out;
    EXPECT_EQ(cards.logins(cards.a.serial()), c.loginsA);
    EXPECT_EQ(cards.logins(cards.b.serial()), c.loginsB);
    for (const char* pin : {PinA, PinB, Wrong1, Wrong2}) EXPECT_EQ(out.find(pin), std::string::npos);
    // Each ask named its card by label and serial.
    for (const auto& d : cards.descriptions())
        EXPECT_NE(d.find(std::string("\"") + Label + "\" (serial "), std::string::npos) << d;

    // Whatever was linked signs on its own card, with its own PIN asked by
    // the default prompt, and the signature verifies with that card's
    // certificate (the same label and subject on both cards).
    for (char which : {'A', 'B'}) {
        auto cert = cards.linked(which);
        if (!cert) continue;
        if (which == 'A') cards.willType(PinA);
        else cards.willType({}, PinB);
        std::string verify;
        EXPECT_TRUE(signsAndVerifies(*cert, cards.tree.root() / std::string(1, which), &verify)) << verify;
    }
    EXPECT_TRUE(cards.filesHoldingAPin().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CryptPinScan,
    ::testing::Values(
        ScanCase{"BothPinsAsked", "{pinA}", "{pinB}", {}, nullptr, 0, true, true, 1, 1, "\tMY\tCartao ICP Teste"},
        ScanCase{"TokenBySerial", "{pinA}", "", {"--token", "{serialA}"}, nullptr, 0, true, false, 1, 0, "\tMY\t"},
        ScanCase{"TokenByUri", "{pinA}", "", {"--token", "pkcs11:serial={serialA}"}, nullptr, 0, true, false, 1, 0,
                 "\tMY\t"},
        ScanCase{"OnePinForTwoCardsIsRefused", "", "", {}, "{pinA}", 1, false, false, 0, 0, "choose the one"},
        ScanCase{"GivenPinOnChosenCard", "", "", {"--token", "{serialA}"}, "{pinA}", 0, true, false, 1, 0, "\tMY\t"},
        ScanCase{"WrongGivenPinTriedOnce", "", "", {"--token", "{serialA}"}, "{wrong1}", 1, false, false, 1, 0,
                 "does not unlock"},
        // Card A's PIN is typed wrong, then the prompt is cancelled: A is
        // passed over, B is still linked.
        ScanCase{"OneCardPassedOver", "{wrong1} CANCEL", "{pinB}", {}, nullptr, 0, false, true, 1, 1,
                 "passed over the token"},
        ScanCase{"EveryPromptCancelled", "CANCEL", "CANCEL", {}, nullptr, 1, false, false, 0, 0, "linked"},
        ScanCase{"NoSuchToken", "", "", {"--token", "Outro Cartao"}, nullptr, 1, false, false, 0, 0,
                 "no token present matches"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
