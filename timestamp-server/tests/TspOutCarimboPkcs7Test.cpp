// Stamping PKCS#7 signatures: every signer without a token gains one over the
// digest of its signature value. openssl cms -verify checks the stamped file,
// openssl ts -verify each token against `openssl dgst` of the signature value;
// existing signers and certificates keep their bytes.

#include <sys/stat.h>

#include "platform/cms/SignedDataMessage.h"
#include "platform/os/AtomicFile.h"
#include "timestamp-server/engine/CarimboPkcs7.h"
#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

class TspOutPkcs7 : public TspMotor {
protected:
    TspOutPkcs7() {
        motor->setTipoArqSaida(0);
        motor->setAlgoritmo(256);
    }

    // An attached signature of a small document by the given signers.
    fs::path assinar(const std::string& nome, const std::vector<std::string>& assinantes) {
        // Each call rewrites the same document, so every signature file in a test signs identical
        // content and only the output name differs.
        gravarTexto(pasta / "documento.txt", "peticao inicial\n");
        // Output kind 0 and algorithm 256 replace the base fixture's kind 1; the time-outs, the
        // HTTP front end and the saida folder set by TspMotor stay as they are.
        std::vector<std::string> args{"cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                                      "-in", "documento.txt", "-out", nome};
        // One -signer/-inkey pair per name, so the file carries one SignerInfo for each entry of
        // `assinantes`.
        for (const auto& a : assinantes) {
            args.insert(args.end(), {"-signer", pki(a + ".pem").string(), "-inkey", pki(a + ".key").string()});
        }
        const Saida s = openssl(args);
        // EXPECT rather than ASSERT: a failed signing still returns the path, and the later checks
        // then fail on the missing or bad file.
        EXPECT_EQ(s.codigo, 0) << s.texto;
        return pasta / nome;
    }

    // openssl's verdict on the whole signature file.
    void verificarCms(const fs::path& p7s) {
        // chain.pem serves as the trust anchors here; -purpose any accepts the end-entity
        // certificates whatever their key usage, and the recovered content is thrown away.
        const Saida s = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                                 pki("chain.pem").string(), "-purpose", "any", "-out", "/dev/null"});
        EXPECT_EQ(s.codigo, 0) << s.texto;
    }

    // Each signer's token, checked by openssl against the SHA-256 of its signature value.
    void verificarTokens(const fs::path& p7s) {
        const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
        for (std::size_t i = 0; i < m.signerCount(); ++i) {
            // ASSERT stops at the first signer that lacks the time-stamp attribute, and the
            // message names its index.
            const auto* atributo = m.signer(i).findUnsignedAttribute(CarimboPkcs7::OID_CARIMBO_TEMPO);
            ASSERT_NE(atributo, nullptr) << i;
            // One token per signer: a second value under the same attribute would fail here.
            ASSERT_EQ(atributo->values.size(), 1u);
            arquivo("token" + std::to_string(i) + ".der", atributo->values[0]);
            arquivo("assinatura" + std::to_string(i) + ".bin", m.signer(i).signature());
            // With -r the output is the hex digest followed by the file name, so its first 64
            // characters are the 32-byte SHA-256 in hex.
            const Saida dgst = openssl({"dgst", "-sha256", "-r", "assinatura" + std::to_string(i) + ".bin"});
            const std::string digest = dgst.texto.substr(0, 64);
            // -token_in reads a bare token rather than a whole response, and -digest compares the
            // token's message imprint with the hash just computed; the intermediates come from
            // chain.pem as untrusted certificates.
            const Saida v = openssl({"ts", "-verify", "-token_in", "-in", "token" + std::to_string(i) + ".der",
                                     "-digest", digest, "-CAfile", pki("root-ca.pem").string(), "-untrusted",
                                     pki("chain.pem").string()});
            // Success is recognised by the "Verification: OK" line in openssl's output.
            EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << i << v.texto;
        }
    }

    // A token of the loopback authority over the SHA-256 of signer `i`'s signature value.
    Bytes tokenPara(const orv::cms::SignedDataMessage& m, std::size_t i) {
        // Builds a token outside the engine: the same digest the engine would use, a query made by
        // openssl, and an answer taken straight from the loopback authority.
        arquivo("pre.bin", m.signer(i).signature());
        const std::string digest = openssl({"dgst", "-sha256", "-r", "pre.bin"}).texto.substr(0, 64);
        // -cert asks for the signer's certificate inside the token, so it verifies with
        // root-ca.pem and chain.pem alone.
        EXPECT_EQ(openssl({"ts", "-query", "-digest", digest, "-sha256", "-cert", "-out", "pre.tsq"}).codigo, 0);
        arquivo("pre.tsr", tsa->reply(lerBytes(pasta / "pre.tsq")));
        // -token_out keeps only the TimeStampToken, the form stored as the attribute value.
        EXPECT_EQ(openssl({"ts", "-reply", "-in", "pre.tsr", "-token_out", "-out", "pre.tok"}).codigo, 0);
        return lerBytes(pasta / "pre.tok");
    }
};

TEST_F(TspOutPkcs7, TspOutCadaAssinanteGanhaSeuCarimbo) {
    // `status` holds the expected status entry for each signer in signer order;
    // `primeiroCarimbado` means signer 0 gets a token before the engine runs.
    struct Caso {
        const char* nome;
        std::vector<std::string> assinantes;
        bool primeiroCarimbado;
        std::vector<int> status;
    };
    const Caso casos[] = {
        {"um", {"ee-person"}, false, {CodigosTSPK::SUCESSO}},
        {"dois", {"ee-person", "ee-company"}, false, {CodigosTSPK::SUCESSO, CodigosTSPK::SUCESSO}},
        {"primeiro_ja_carimbado", {"ee-person", "ee-company"}, true,
         {CodigosTSPK::ASSINANTE_JA_CARIMBADO, CodigosTSPK::SUCESSO}},
    };
    // The engine lives across cases, so request and entry counts are always read as differences
    // from snapshots.
    for (const auto& c : casos) {
        const fs::path p7s = assinar(std::string(c.nome) + ".p7s", c.assinantes);
        if (c.primeiroCarimbado) {
            auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
            // The token goes into signer 0's unsigned attributes and the file is re-encoded, so
            // the engine meets a signer that already has its token.
            m.addUnsignedAttribute(0, orv::cms::Attribute::make(CarimboPkcs7::OID_CARIMBO_TEMPO, {tokenPara(m, 0)}));
            gravarBytes(p7s, m.encode());
        }
        // Taken after the pre-stamping, so the byte comparisons below also cover the pre-stamped
        // signer.
        const auto antes = orv::cms::SignedDataMessage::decodeFile(p7s);
        const std::size_t pedidos = tsa->requestCount();
        const std::int32_t entradas = motor->getCountAssinaturas();
        ASSERT_EQ(motor->carimbarArquivoPkcs7(p7s.string()), CodigosTSPK::SUCESSO) << c.nome;
        // One request per signer without a token: for "primeiro_ja_carimbado", 2 statuses − 1 = 1
        // request.
        EXPECT_EQ(tsa->requestCount() - pedidos, c.status.size() - (c.primeiroCarimbado ? 1 : 0)) << c.nome;
        // Yet there is one entry per signer, skipped ones included; a skipped signer's entry reads
        // ASSINANTE_JA_CARIMBADO.
        ASSERT_EQ(motor->getCountAssinaturas() - entradas, static_cast<std::int32_t>(c.status.size())) << c.nome;
        // Entries are numbered on from the count taken before the call.
        for (std::size_t i = 0; i < c.status.size(); ++i)
            EXPECT_EQ(motor->getStatusCarimbo(entradas + static_cast<std::int32_t>(i)), c.status[i]) << c.nome << i;

        verificarCms(p7s);
        verificarTokens(p7s);
        // What was there keeps its bytes: certificates, the signed part of
        // every signer, and the whole of a signer that already had its token.
        const auto depois = orv::cms::SignedDataMessage::decodeFile(p7s);
        ASSERT_EQ(depois.signerCount(), antes.signerCount());
        ASSERT_EQ(depois.certificateCount(), antes.certificateCount());
        for (std::size_t k = 0; k < antes.certificateCount(); ++k) {
            const auto a = antes.certificate(k), d = depois.certificate(k);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), d.begin(), d.end())) << c.nome << k;
        }
        for (std::size_t i = 0; i < antes.signerCount(); ++i) {
            EXPECT_EQ(depois.signer(i).signature(), antes.signer(i).signature());
            EXPECT_EQ(depois.signer(i).signedAttributesForSignature(), antes.signer(i).signedAttributesForSignature());
            // Exactly one unsigned attribute: the token itself, since openssl cms -sign adds no
            // unsigned attributes.
            EXPECT_EQ(depois.signer(i).unsignedAttributes().size(), 1u);
        }
        if (c.primeiroCarimbado) {
            // The pre-stamped signer must come out whole and byte for byte, not just its signed
            // part.
            const auto a = antes.signer(0).encoded(), d = depois.signer(0).encoded();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), d.begin(), d.end()));
        }

        // Stamping again asks nothing, adds no entry and leaves the file byte for byte.
        const Bytes carimbado = lerBytes(p7s);
        // Second pass over the already stamped file; every signer has a token now.
        const std::size_t pedidos2 = tsa->requestCount();
        const std::int32_t entradas2 = motor->getCountAssinaturas();
        EXPECT_EQ(motor->carimbarArquivoPkcs7(p7s.string()), CodigosTSPK::SUCESSO);
        EXPECT_EQ(tsa->requestCount(), pedidos2);
        EXPECT_EQ(motor->getCountAssinaturas(), entradas2);
        EXPECT_EQ(lerBytes(p7s), carimbado);
    }
}

// A failure at the second of three signers leaves the file as it was.
TEST_F(TspOutPkcs7, TspOutFalhaNoSegundoNaoTocaOArquivo) {
    // Three signers, so a failure at the second one falls in the middle of the work.
    const fs::path p7s = assinar("tres.p7s", {"ee-person", "ee-company", "ee-sha1"});
    const Bytes original = lerBytes(p7s);
    int n = 0;
    // `n` counts requests: the second gets a refusal and every other gets the authority's ordinary
    // reply to the query.
    tsa->setResponder([&](const TsaRequest& r) {
        if (++n == 2) return TsaAnswer::reply(orv::tspk::testing::refusalRfcForm(2, 25));
        return TsaAnswer::reply(tsa->reply(LoopbackTsa::toRfcQuery(r.query)));
    });
    const std::int32_t entradas = motor->getCountAssinaturas();
    // The call returns the refusal's code, and the file keeps its bytes even though the first
    // signer had already received its token.
    EXPECT_EQ(motor->carimbarArquivoPkcs7(p7s.string()), CodigosTSPK::RECUSA_SYSTEM_FAILURE);
    EXPECT_EQ(lerBytes(p7s), original);
    // Two entries only: processing ends at the failing signer, and the third gets no entry.
    ASSERT_EQ(motor->getCountAssinaturas(), entradas + 2);
    EXPECT_EQ(motor->getStatusCarimbo(entradas), CodigosTSPK::SUCESSO);
    EXPECT_EQ(motor->getStatusCarimbo(entradas + 1), CodigosTSPK::RECUSA_SYSTEM_FAILURE);
    // No temporary file beside it either.
    std::vector<std::string> nomes;
    // Any name containing "tres.p7s", such as a temporary copy left beside the file, would add to
    // the count.
    for (const auto& i : fs::directory_iterator(pasta))
        if (i.path().filename().string().find("tres.p7s") != std::string::npos) nomes.push_back(i.path().string());
    EXPECT_EQ(nomes.size(), 1u);
}

// Each refused input must come back unchanged, and the last case shows that one output kind stamps
// nothing.
TEST_F(TspOutPkcs7, TspOutEntradasRecusadas) {
    struct {
        const char* nome;
        std::string arquivo;
        // "!" means the file is never created, which the loop checks before writing.
        std::string conteudo;  // "!" : no file
        int esperado;
    } casos[] = {
        {"ausente", "nada.p7s", "!", CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"vazio", "vazio.p7s", "", CodigosTSPK::ENTRADA_VAZIA},
        {"nao_pkcs7", "texto.p7s", "isto nao e uma assinatura", CodigosTSPK::CMS_NAO_DECODIFICA},
    };
    for (const auto& c : casos) {
        const fs::path p = pasta / c.arquivo;
        if (c.conteudo != "!") gravarTexto(p, c.conteudo);
        EXPECT_EQ(motor->carimbarArquivoPkcs7(p.string()), c.esperado) << c.nome;
        if (c.conteudo != "!") {
            // The refused file still holds exactly what was written.
            EXPECT_EQ(lerBytes(p), Bytes(c.conteudo.begin(), c.conteudo.end())) << c.nome;
        }
    }
    // Output kind 2 asks for a detached signature, which is no token: nothing attached.
    const fs::path p7s = assinar("tipo2.p7s", {"ee-person"});
    const Bytes original = lerBytes(p7s);
    motor->setTipoArqSaida(2);
    // Any negative code counts as refusal here.
    EXPECT_LT(motor->carimbarArquivoPkcs7(p7s.string()), 0);
    EXPECT_EQ(lerBytes(p7s), original);
    // The kind-2 call still sends one request (the refused inputs above sent none), yet the file
    // keeps its bytes.
    EXPECT_EQ(tsa->requestCount(), 1u);
}

// Stamping in place keeps what the file was: its mode, and through a link the
// link itself, the signature it leads to being the one stamped (rewritten in
// its own folder). A link that leads nowhere has nothing to stamp.
TEST_F(TspOutPkcs7, TspOutNoLugarMantemModoELigacao) {
    // A second folder so that one link can point out of `pasta`.
    const fs::path outra = pasta / "arquivo";
    fs::create_directories(outra);
    const struct {
        const char* nome;
        unsigned modo;
        const char* ligacao;  // what the link assinada.p7s holds; nullptr: a plain file
        bool alvoExiste;
        int esperado;
    } casos[] = {
        {"modo_0600", 0600, nullptr, true, CodigosTSPK::SUCESSO},
        {"modo_0640", 0640, nullptr, true, CodigosTSPK::SUCESSO},
        {"modo_0644", 0644, nullptr, true, CodigosTSPK::SUCESSO},
        {"ligacao_ao_lado", 0600, "real.p7s", true, CodigosTSPK::SUCESSO},
        {"ligacao_noutra_pasta", 0640, "arquivo/real.p7s", true, CodigosTSPK::SUCESSO},
        {"ligacao_pendente", 0600, "arquivo/nenhum.p7s", false, CodigosTSPK::ARQUIVO_INEXISTENTE},
    };
    for (const auto& c : casos) {
        const fs::path nome = pasta / "assinada.p7s";
        // Clears what the previous case left: the link or file under the fixed name, then its
        // target; for a plain file `alvo` and `nome` are the same path.
        fs::remove(nome);
        const fs::path alvo = c.ligacao ? pasta / c.ligacao : nome;
        fs::remove(alvo);
        if (c.alvoExiste) {
            const fs::path feita = assinar("feita.p7s", {"ee-person"});
            // The signature is moved onto the target and then given its mode, so the mode does not
            // depend on the umask.
            fs::rename(feita, alvo);
            ASSERT_EQ(::chmod(alvo.c_str(), c.modo), 0) << c.nome;
        }
        // The link holds a relative path, read from the folder holding the link, which is `pasta`.
        if (c.ligacao) fs::create_symlink(c.ligacao, nome);

        EXPECT_EQ(motor->carimbarArquivoPkcs7(nome.string()), c.esperado) << c.nome;
        if (c.ligacao) {
            EXPECT_TRUE(fs::is_symlink(nome)) << c.nome;
            // The link still holds its old text, so the engine rewrote the target and did not
            // replace the link with a plain file.
            EXPECT_EQ(fs::read_symlink(nome), fs::path(c.ligacao)) << c.nome;
        }
        if (!c.alvoExiste) {
            // A dangling link's target must still be missing: the engine created nothing there.
            EXPECT_FALSE(fs::exists(fs::symlink_status(alvo))) << c.nome;
            continue;
        }
        struct stat st {};
        ASSERT_EQ(::stat(alvo.c_str(), &st), 0) << c.nome;
        // 07777 keeps the permission bits plus setuid, setgid and sticky, dropping the file-type
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.modo) << c.nome;
        verificarCms(alvo);
        verificarTokens(alvo);
        // Both folders are scanned, since a link target in `outra` is rewritten there.
        for (const fs::path& p : {pasta, outra})
            for (const auto& e : fs::directory_iterator(p))
                EXPECT_FALSE(orv::os::isReplacementTemporary(e.path().filename().string())) << c.nome << e.path();
    }
}

// The in-memory form takes the signature as hexadecimal text with an explicit length and leaves
// its result in getMemCarimbada.
TEST_F(TspOutPkcs7, TspOutMemoriaCarimbada) {
    const fs::path p7s = assinar("memoria.p7s", {"ee-person"});
    const std::string hex = emHex(lerBytes(p7s));
    EXPECT_EQ(motor->carimbarMemoriaPkcs7("", 0), CodigosTSPK::ENTRADA_VAZIA);
    // Four characters of which two are not hexadecimal.
    EXPECT_EQ(motor->carimbarMemoriaPkcs7("30ZZ", 4), CodigosTSPK::NAO_HEXADECIMAL);
    // A valid signature with a stray tail that the length covers.
    EXPECT_EQ(motor->carimbarMemoriaPkcs7(hex + "Z", static_cast<std::int32_t>(hex.size() + 1)),
              CodigosTSPK::NAO_HEXADECIMAL);
    // None of the rejected hexadecimal inputs reached the authority.
    EXPECT_EQ(tsa->requestCount(), 0u);
    // Valid hexadecimal of an empty DER SEQUENCE, which is no SignedData and fails to decode.
    EXPECT_EQ(motor->carimbarMemoriaPkcs7("3000", 4), CodigosTSPK::CMS_NAO_DECODIFICA);
    // A failed call leaves the stamped result empty.
    EXPECT_EQ(motor->getMemCarimbada(), "");
    ASSERT_EQ(motor->carimbarMemoriaPkcs7(hex, static_cast<std::int32_t>(hex.size())), CodigosTSPK::SUCESSO);
    const std::string carimbada = motor->getMemCarimbada();
    ASSERT_FALSE(carimbada.empty());
    // The hexadecimal result goes back to bytes in a file so that the same openssl checks apply.
    const fs::path saidaP7s = arquivo("memoria-carimbada.p7s", deHex(carimbada));
    verificarCms(saidaP7s);
    verificarTokens(saidaP7s);
}

}  // namespace
}  // namespace orv::tspk::test
