// A large attached signature decoded from its file keeps its content in the
// file: the content read back equals the signed bytes, every signer
// verifies, a co-signer added and encoded again keeps every existing byte
// (openssl accepts both signers), and a file changed after decoding is
// caught instead of being read as the signed content. Each producer's form
// is covered: our DER encoder, openssl's DER and openssl's streamed BER
// (indefinite lengths, a constructed OCTET STRING of many segments).

#include <gtest/gtest.h>

#include <string>

#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using namespace orv::cms::testing;

enum class Producer { OurDer, OpensslDer, OpensslStreamedBer };

struct FileContentCase {
    const char* name;
    Producer producer;
    std::size_t contentSize;
};

class CmsFileContent : public ::testing::TestWithParam<FileContentCase> {
protected:
    void SetUp() override {
        dir_ = tree_.root() / "work";
        fs::create_directories(dir_);
        content_.resize(GetParam().contentSize);
        for (std::size_t i = 0; i < content_.size(); ++i) content_[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        writeFile(document(), ByteView(content_));
    }

    fs::path document() const { return dir_ / "document.bin"; }

    // The attached signature of the document, as the case's producer writes it.
    fs::path sign() {
        const fs::path out = dir_ / "document.bin.p7s";
        if (GetParam().producer == Producer::OurDer) {
            const X509Ptr cert = loadCertificate(pki("ee-person.pem"));
            const PkeyPtr key = loadKey(pki("ee-person.key"));
            SignerParams signerParams;
            signerParams.privateKey = key.get();
            signerParams.certificate = cert.get();
            signerParams.digest = DigestAlgorithm::Sha256;
            SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromFile(document()));
            m.addSigner(signerParams);
            m.addCertificate(cert.get());
            m.encodeToFile(out);
            return out;
        }
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha1",
                                      "-in", document().string(), "-signer", pki("ee-person.pem").string(),
                                      "-inkey", pki("ee-person.key").string(), "-outform", "DER",
                                      "-out", out.string()};
        if (GetParam().producer == Producer::OpensslStreamedBer) argv.push_back("-stream");
        EXPECT_EQ(run(argv).status, 0);
        return out;
    }

    orv::testing::TempStateTree tree_;
    fs::path dir_;
    Bytes content_;
};

TEST_P(CmsFileContent, ContentStaysInTheFileAndReadsBackAsSigned) {
    const fs::path signature = sign();
    const SignedDataMessage m = SignedDataMessage::decodeFile(signature);
    ASSERT_TRUE(m.hasContent());
    ASSERT_TRUE(m.contentSource().has_value());
    EXPECT_TRUE(m.contentSource()->isFile()) << "a large content must not be copied into memory";
    EXPECT_EQ(m.contentSize(), content_.size());
    EXPECT_TRUE(m.content() == content_);
    ASSERT_EQ(m.signerCount(), 1u);
    const SignerVerification v = m.verifySigner(0);
    EXPECT_EQ(v.status, VerifyStatus::Ok) << v.detail;
    EXPECT_EQ(m.contentDigest(DigestAlgorithm::Sha1), Digester::digest(DigestAlgorithm::Sha1, ByteView(content_)));

    // The same message decoded from memory reads alike.
    const SignedDataMessage fromMemory = SignedDataMessage::decode(readFile(signature));
    EXPECT_EQ(fromMemory.certificateCount(), m.certificateCount());
    EXPECT_TRUE(ByteView(fromMemory.signer(0).encoded()).size() == m.signer(0).encoded().size() &&
                std::equal(fromMemory.signer(0).encoded().begin(), fromMemory.signer(0).encoded().end(),
                           m.signer(0).encoded().begin()));
}

TEST_P(CmsFileContent, CoSigningKeepsEveryExistingByte) {
    const fs::path signature = sign();
    SignedDataMessage m = SignedDataMessage::decodeFile(signature);
    const Bytes firstSigner(m.signer(0).encoded().begin(), m.signer(0).encoded().end());
    const X509Ptr company = loadCertificate(pki("ee-company.pem"));
    const PkeyPtr companyKey = loadKey(pki("ee-company.key"));
    SignerParams signerParams;
    signerParams.privateKey = companyKey.get();
    signerParams.certificate = company.get();
    signerParams.digest = DigestAlgorithm::Sha256;
    m.addSigner(signerParams);
    m.addCertificate(company.get());
    const fs::path cosigned = dir_ / "cosigned.p7s";
    m.encodeToFile(cosigned);

    const Bytes written = readFile(cosigned);
    EXPECT_NE(find(ByteView(written), ByteView(firstSigner)), std::string::npos);
    EXPECT_NE(find(ByteView(written), ByteView(content_).first(4096)), std::string::npos);
    EXPECT_TRUE(opensslVerifies(cosigned, {}, false));
    const SignedDataMessage back = SignedDataMessage::decodeFile(cosigned);
    ASSERT_EQ(back.signerCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(back.verifySigner(i).status, VerifyStatus::Ok) << i;
    EXPECT_TRUE(back.content() == content_);
}

TEST_P(CmsFileContent, AFileChangedAfterDecodingIsNotReadAsTheContent) {
    const fs::path signature = sign();
    const SignedDataMessage m = SignedDataMessage::decodeFile(signature);
    // Same size, other bytes: caught by the file's identity, not its length.
    Bytes changed = readFile(signature);
    changed[changed.size() / 2] ^= 0xFF;
    const fs::path replacement = dir_ / "replacement";
    writeFile(replacement, ByteView(changed));
    fs::rename(replacement, signature);
    try {
        (void)m.content();
        ADD_FAILURE() << "the changed file was read as the signed content";
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::ContentChanged);
    }
}

const FileContentCase kFileContentCases[] = {
    {"our_der_3MiB", Producer::OurDer, 3u << 20},
    {"openssl_der_2MiB", Producer::OpensslDer, 2u << 20},
    {"openssl_streamed_ber_2MiB", Producer::OpensslStreamedBer, (2u << 20) + 12345},
};

INSTANTIATE_TEST_SUITE_P(Producers, CmsFileContent, ::testing::ValuesIn(kFileContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose layout the streaming reading refuses (trailing bytes) gives
// the same error the whole reading gives.
TEST(CmsFileContentErrors, TrailingBytesAreRefusedAsFromMemory) {
    orv::testing::TempStateTree tree;
    const fs::path dir = tree.root() / "work";
    fs::create_directories(dir);
    Bytes content(3u << 20, 0x5A);
    writeFile(dir / "doc", ByteView(content));
    const X509Ptr cert = loadCertificate(pki("ee-person.pem"));
    const PkeyPtr key = loadKey(pki("ee-person.key"));
    SignerParams signerParams;
    signerParams.privateKey = key.get();
    signerParams.certificate = cert.get();
    SignedDataMessage m = SignedDataMessage::createAttached(ContentSource::fromFile(dir / "doc"));
    m.addSigner(signerParams);
    Bytes encoded = m.encode();
    encoded.push_back(0x00);
    writeFile(dir / "trailing.p7s", ByteView(encoded));
    try {
        (void)SignedDataMessage::decodeFile(dir / "trailing.p7s");
        ADD_FAILURE() << "trailing bytes were accepted";
    } catch (const CmsError& e) {
        EXPECT_EQ(e.code(), CmsErrc::Malformed);
    }
}

}  // namespace
}  // namespace orv::cms
