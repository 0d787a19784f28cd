// Time-stamp tokens made by `openssl ts -reply` over a signer's signature
// value are read as SignedData of TSTInfo and added as the signer's unsigned
// attribute; large content is signed from a file in chunks and written
// without a second copy; a content file that changes is caught.

#include <gtest/gtest.h>

#include <string>

#include "platform/cms/CmsError.h"
#include "platform/cms/CmsOids.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using namespace orv::cms::testing;

// Fixture that sets up a local time-stamp authority for `openssl ts -reply` inside the fixture's
// temporary tree: a serial file and a config naming the suite's TSA certificate and key.
class CmsStamp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tree_.root() / "work";
        fs::create_directories(dir_);
        // The serial file must exist before the first reply: openssl reads the next serial number
        // from it, starting at 01, and writes the following one back.
        writeText(dir_ / "tsaserial", "01\n");
        // Paths in the config are absolute, built from this run's tree and the test PKI, so
        // openssl finds them from any working directory; `digests` must include sha256 for the
        // `-sha256` queries below to be accepted.
        writeText(dir_ / "tsa.cnf",
                  "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\n"
                  "serial = " + (dir_ / "tsaserial").string() + "\n"
                  "signer_cert = " + pki("tsa.pem").string() + "\n"
                  "signer_key = " + pki("tsa.key").string() + "\n"
                  "signer_digest = sha256\ndefault_policy = 2.16.76.1.6.2\ndigests = sha1, sha256\n"
                  "accuracy = secs:1\nordering = yes\ntsa_name = no\ness_cert_id_alg = sha256\n");
    }

    // The token of `openssl ts -reply` over the SHA-256 of `data`.
    Bytes tokenOver(ByteView data) {
        // The file names are fixed, so each call overwrites the previous imprint, query and token;
        // the token is read back before the next call.
        const fs::path in = dir_ / "imprint.bin", query = dir_ / "q.tsq", token = dir_ / "token.der";
        writeFile(in, data);
        // `-cert` asks the authority to put its own certificate in the token, which is what lets
        // `verifySigner(0)` on the decoded token succeed with no extra certificates.
        EXPECT_EQ(run({"openssl", "ts", "-query", "-data", in.string(), "-sha256", "-cert", "-out", query.string()}).status, 0);
        // `-token_out` writes the bare token (ContentInfo of SignedData) rather than the whole
        // TimeStampResp; only the token goes into the attribute.
        EXPECT_EQ(run({"openssl", "ts", "-reply", "-config", (dir_ / "tsa.cnf").string(), "-queryfile", query.string(),
                       "-token_out", "-out", token.string()})
                      .status,
                  0);
        return readFile(token);
    }

    orv::testing::TempStateTree tree_;
    fs::path dir_;
};

// The first signer is made by openssl, and the second is added through SignedDataMessage, so
// stamping is checked on a signer from each implementation.
TEST_F(CmsStamp, TokenIsReadAndAddedToEachSigner) {
    const fs::path document = dir_ / "contrato.pdf", signature = dir_ / "contrato.pdf.p7s";
    writeText(document, "contrato a carimbar");
    ASSERT_EQ(run({"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha1", "-in", document.string(), "-signer",
                   pki("ee-person.pem").string(), "-inkey", pki("ee-person.key").string(), "-certfile",
                   pki("intermediate-ca.pem").string(), "-outform", "DER", "-out", signature.string()})
                  .status,
              0);
    SignedDataMessage m = SignedDataMessage::decode(readFile(signature));
    // A second signer of our own, to stamp both.
    const X509Ptr company = loadCertificate(pki("ee-company.pem"));
    const PkeyPtr companyKey = loadKey(pki("ee-company.key"));
    SignerParams signerParams;
    signerParams.privateKey = companyKey.get();
    signerParams.certificate = company.get();
    signerParams.digest = DigestAlgorithm::Sha1;
    // `addSigner` does not add the signer's certificate, so it is added separately for verifiers
    // to find.
    m.addSigner(signerParams);
    m.addCertificate(company.get());

    std::vector<Bytes> tokens;
    // Each signer must start unstamped; the token is requested over the signer's signature value,
    // not over the content.
    for (std::size_t i = 0; i < m.signerCount(); ++i) {
        ASSERT_EQ(m.signer(i).findUnsignedAttribute(oids::kTimeStampToken), nullptr);
        const Bytes token = tokenOver(ByteView(m.signer(i).signature()));
        // The token is itself SignedData, over TSTInfo, with the authority's certificate.
        const SignedDataMessage t = SignedDataMessage::decode(token);
        EXPECT_EQ(t.contentType(), oids::kTstInfo);
        EXPECT_EQ(t.version(), 3);
        ASSERT_EQ(t.signerCount(), 1u);
        const SignerVerification tv = t.verifySigner(0);
        EXPECT_EQ(tv.status, VerifyStatus::Ok) << tv.detail;
        // The imprint is the SHA-256 of this signer's signature value; finding it as a byte run
        // inside the TSTInfo shows the token was made over this signer and not the other one.
        const Bytes imprint = Digester::digest(DigestAlgorithm::Sha256, ByteView(m.signer(i).signature()));
        EXPECT_NE(find(ByteView(t.content()), ByteView(imprint)), std::string::npos);
        // The token's DER is the attribute's only value, taken as openssl wrote it.
        m.addUnsignedAttribute(i, Attribute::make(oids::kTimeStampToken, {token}));
        tokens.push_back(token);
    }
    m.encodeToFile(signature);  // rewritten in place, through a temporary file
    // Unsigned attributes are outside what each signature covers, so openssl still accepts both
    // signers after they are added.
    EXPECT_TRUE(opensslVerifies(signature));

    const SignedDataMessage back = SignedDataMessage::decodeFile(signature);
    for (std::size_t i = 0; i < back.signerCount(); ++i) {
        const Attribute* a = back.signer(i).findUnsignedAttribute(oids::kTimeStampToken);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->values.size(), 1u);
        EXPECT_EQ(a->values[0], tokens[i]);  // byte for byte as the authority wrote it
        EXPECT_EQ(back.verifySigner(i).status, VerifyStatus::Ok);
        // openssl agrees that the token covers this signer's signature value.
        const fs::path sig = dir_ / ("sig" + std::to_string(i)), tok = dir_ / ("tok" + std::to_string(i));
        writeFile(sig, ByteView(back.signer(i).signature()));
        writeFile(tok, ByteView(a->values[0]));
        EXPECT_EQ(run({"openssl", "ts", "-verify", "-data", sig.string(), "-in", tok.string(), "-token_in", "-CAfile",
                       pki("root-ca.pem").string(), "-untrusted", pki("intermediate-ca.pem").string()})
                      .status,
                  0);
    }
    // Nothing but the temporary file's rename touched the folder.
    for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

// Fixture for content of 6 × 1048576 + 3 = 6291459 bytes, which is not a whole number of 1 MiB
// blocks.
class CmsLargeContent : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tree_.root() / "work";
        fs::create_directories(dir_);
        document_ = dir_ / "grande.bin";
        std::string block(1 << 20, '\0');
        // Byte values vary with position, so a chunk that is reordered or repeated changes the
        // digest.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) >> 3);
        std::string text;
        for (int i = 0; i < 6; ++i) text += block;
        text += "fim";
        writeText(document_, text);
        cert_ = loadCertificate(pki("ee-person.pem"));
        key_ = loadKey(pki("ee-person.key"));
        params_.privateKey = key_.get();
        params_.certificate = cert_.get();
        params_.digest = DigestAlgorithm::Sha1;
    }
    orv::testing::TempStateTree tree_;
    fs::path dir_, document_;
    X509Ptr cert_;
    PkeyPtr key_;
    SignerParams params_;
};

// `encodeTo` hands the encoding to the callback piece by piece; the test counts the pieces, checks
// that their sizes add up to `encodedSize`, and checks that none reaches 1 MiB.
TEST_F(CmsLargeContent, AttachedFromFileIsStreamed) {
    SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromFile(document_));
    m.addCertificate(cert_.get());
    m.addSigner(params_);
    std::size_t chunks = 0, total = 0, largest = 0;
    m.encodeTo([&](ByteView v) {
        ++chunks;
        total += v.size();
        largest = std::max(largest, v.size());
    });
    EXPECT_EQ(total, m.encodedSize());
    // The content is over 6 MiB, so it must arrive in more than ten pieces.
    EXPECT_GT(chunks, 10u);
    EXPECT_LT(largest, std::size_t{1} << 20);  // never the whole content in one block
    const fs::path out = dir_ / "grande.bin.p7s";
    m.encodeToFile(out);
    EXPECT_TRUE(opensslVerifies(out));
    const SignedDataMessage back = SignedDataMessage::decodeFile(out);
    // The decoded message holds all 6291459 content bytes.
    EXPECT_EQ(back.contentSize(), fs::file_size(document_));
    EXPECT_EQ(back.verifySigner(0).status, VerifyStatus::Ok);
}

// In detached mode the file is given only to `addSigner` for digesting; the output stays under
// 10000 bytes because no content is embedded, and openssl gets the file through `-content`.
TEST_F(CmsLargeContent, DetachedFromFileVerifiesWithOpenssl) {
    SignedDataMessage m = SignedDataMessage::createDetached();
    m.addCertificate(cert_.get());
    m.addSigner(params_, ContentSource::fromFile(document_));
    const fs::path out = dir_ / "grande.bin.p7d";
    m.encodeToFile(out);
    EXPECT_LT(fs::file_size(out), 10000u);
    EXPECT_TRUE(opensslVerifies(out, document_));
}

// The file is read again when the message is encoded, so changing it between `addSigner` and
// `encodeToFile` is what the check must catch.
TEST_F(CmsLargeContent, ContentChangedAfterSigningIsCaughtAndNothingIsWritten) {
    SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromFile(document_));
    m.addCertificate(cert_.get());
    m.addSigner(params_);
    const fs::path out = dir_ / "grande.bin.p7s";
    // An earlier signature sits at the output path, to show that a failed encode leaves it
    // untouched.
    writeText(out, "assinatura anterior");
    // Same size, other bytes: only the identity check can see it.
    {
        std::fstream f(document_, std::ios::in | std::ios::out | std::ios::binary);
        // One byte is overwritten in place at offset 100, so the size stays 6291459.
        f.seekp(100);
        f.put('X');
    }
    try {
        // The change has to be detected before the temporary file replaces `out`; it surfaces as
        // ContentChanged.
        m.encodeToFile(out);
        FAIL() << "the changed content was written";
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::ContentChanged) << e.what();
    }
    EXPECT_EQ(readFile(out), bytesOf("assinatura anterior"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the document and the old signature, no temporary left
}

// Both directions report file-system failures as CmsErrc::Io: writing into a folder that does not
// exist, and reading a missing file.
TEST_F(CmsLargeContent, UnwritableOutputIsAnIoError) {
    // The content is given as bytes, so the only file involved is the output.
    SignedDataMessage m = SignedDataMessage::createAttached(bytesOf("abc"));
    m.addCertificate(cert_.get());
    m.addSigner(params_);
    try {
        m.encodeToFile(dir_ / "no-such-folder" / "x.p7s");
        FAIL();
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::Io);
    }
    try {
        SignedDataMessage::decodeFile(dir_ / "missing.p7s");
        FAIL();
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::Io);
    }
}

}  // namespace
}  // namespace orv::cms
