/*
 * Test helpers that drive the openssl command line through executar and the CMS codec. With them a
 * test can sign and verify with openssl, flip a byte of a signature file, read a signer's
 * signature value, and attach a time-stamp token as an unsigned attribute. Tokens are built either
 * by a real `openssl ts` query and reply, or from a hand-written TSTInfo signed with `openssl
 * cms`, and can be printed as openssl's text. Work files go into the folder each caller passes,
 * and PKI files are found through pki(). Failed openssl runs are reported with their output.
 */
#include "VerifyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/cms/SignedDataMessage.h"

namespace orv::signing::testing {

void opensslAssina(const fs::path& documento, const fs::path& saida, const std::vector<std::string>& signatarios,
                   const std::string& md, bool desanexada, const std::vector<std::string>& extras) {
    // -binary keeps the document's bytes as they are, with no text canonicalisation.
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", md,
                                  "-in", documento.string(), "-out", saida.string()};
    if (!desanexada) argv.push_back("-nodetach");
    for (const std::string& s : signatarios) {
        // Each stem adds its own -signer/-inkey pair, giving one SignerInfo per stem in the order
        // given.
        argv.insert(argv.end(), {"-signer", pki(s + ".pem").string(), "-inkey", pki(s + ".key").string()});
    }
    argv.insert(argv.end(), extras.begin(), extras.end());
    const Resultado r = executar(argv);
    // A failing ASSERT returns only from this helper. The caller carries on unless it checks for a
    // fatal failure.
    ASSERT_EQ(r.codigo, 0) << r.saida;
}

VeredictoOpenssl opensslVerifica(const fs::path& assinatura, const std::optional<fs::path>& conteudo, bool crl,
                                 const std::optional<fs::path>& saidaConteudo) {
    // With no saidaConteudo the recovered content is discarded to /dev/null.
    std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any",
                                  "-in", assinatura.string(), "-CAfile", pki("chain.pem").string(),
                                  "-out", saidaConteudo ? saidaConteudo->string() : std::string("/dev/null")};
    if (conteudo) argv.insert(argv.end(), {"-content", conteudo->string()});
    if (crl) argv.push_back("-crl_check");
    const Resultado r = executar(argv);
    // The verdict is openssl's exit status alone. Its output is kept for failure messages.
    return {r.codigo == 0, r.saida};
}

// Only the first match is damaged. An empty trecho matches at the file's start, so its first byte
// is flipped.
void corromper(const fs::path& arquivo, const Bytes& trecho) {
    Bytes bytes = lerArquivo(arquivo);
    auto it = std::search(bytes.begin(), bytes.end(), trecho.begin(), trecho.end());
    ASSERT_NE(it, bytes.end()) << "the bytes to damage are not in " << arquivo;
    *(it + static_cast<std::ptrdiff_t>(trecho.size() / 2)) ^= 0x5A;
    gravarArquivo(arquivo, bytes);
}

Bytes valorAssinatura(const fs::path& assinatura, std::size_t signatario) {
    auto m = orv::cms::SignedDataMessage::decodeFile(assinatura);
    return m.signer(signatario).signature();
}

void anexarCarimbo(const fs::path& assinatura, std::size_t signatario, const Bytes& token) {
    auto m = orv::cms::SignedDataMessage::decodeFile(assinatura);
    // The token is wrapped as a one-value attribute, and the whole message is re-encoded over the
    // same file.
    m.addUnsignedAttribute(signatario, orv::cms::Attribute::make("1.2.840.113549.1.9.16.2.14", {token}));
    m.encodeToFile(assinatura);
}

Bytes opensslCarimbo(const fs::path& pasta, const std::string& digestHex, const std::string& md,
                     const std::string& autoridade, const std::string& serialHex, bool nonce) {
    fs::create_directories(pasta);
    // openssl ts adds one to this serial before using it: "29" gives serial 0x2A, which is 42.
    gravarTexto(pasta / "serial", serialHex + "\n");
    gravarTexto(pasta / "tsa.cnf",
                "[ tsa ]\n"
                "default_tsa = tsa_config1\n"
                "[ tsa_config1 ]\n"
                "serial = " + (pasta / "serial").string() + "\n"
                "crypto_device = builtin\n"
                "signer_digest = sha256\n"
                "default_policy = 2.16.76.1.6.1\n"
                "other_policies = 1.2.3.4.5\n"
                "digests = sha1, sha256, sha512\n"
                "accuracy = secs:1, millisecs:500, microsecs:100\n"
                "clock_precision_digits = 0\n"
                "ordering = yes\n"
                "tsa_name = yes\n"
                "ess_cert_id_chain = no\n"
                "ess_cert_id_alg = sha256\n");
    // -cert asks the authority to put its certificate into the token. The digest is given in hex
    // together with its algorithm flag, e.g. -sha256.
    std::vector<std::string> query{"openssl", "ts", "-query", "-digest", digestHex, "-" + md, "-cert",
                                   "-out", (pasta / "q.tsq").string()};
    if (!nonce) query.push_back("-no_nonce");
    Resultado r = executar(query);
    // EXPECT records a failed step but lets the next ones run.
    EXPECT_EQ(r.codigo, 0) << r.saida;
    r = executar({"openssl", "ts", "-reply", "-config", (pasta / "tsa.cnf").string(), "-queryfile",
                  (pasta / "q.tsq").string(), "-signer", pki(autoridade + ".pem").string(), "-inkey",
                  pki(autoridade + ".key").string(), "-out", (pasta / "r.tsr").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    // -token_out keeps only the token, a ContentInfo, and drops the response status around it.
    r = executar({"openssl", "ts", "-reply", "-in", (pasta / "r.tsr").string(), "-token_out", "-out",
                  (pasta / "token.der").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    return lerArquivo(pasta / "token.der");
}

Bytes tokenArtesanal(const fs::path& pasta, const std::string& tstinfoConf, const std::string& autoridade) {
    fs::create_directories(pasta);
    // The asn1=SEQUENCE:tstinfo line makes the caller's [tstinfo] section the top item.
    gravarTexto(pasta / "tst.cnf", "asn1=SEQUENCE:tstinfo\n" + tstinfoConf);
    Resultado r = executar({"openssl", "asn1parse", "-genconf", (pasta / "tst.cnf").string(), "-noout", "-out",
                            (pasta / "tst.der").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    // -econtent_type marks the content as TSTInfo. -nodetach keeps the TSTInfo inside the token.
    r = executar({"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-econtent_type",
                  "1.2.840.113549.1.9.16.1.4", "-in", (pasta / "tst.der").string(), "-signer",
                  pki(autoridade + ".pem").string(), "-inkey", pki(autoridade + ".key").string(), "-out",
                  (pasta / "token.der").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    return lerArquivo(pasta / "token.der");
}

std::string opensslTextoToken(const fs::path& pasta, const Bytes& token) {
    // The token is written to a file because -token_in reads the token from -in.
    gravarArquivo(pasta / "texto.der", token);
    const Resultado r =
        executar({"openssl", "ts", "-reply", "-in", (pasta / "texto.der").string(), "-token_in", "-text"});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    return r.saida;
}

}  // namespace orv::signing::testing
