// Chains, validity and revocation of the certificate object on the test PKI,
// with every verdict compared to `openssl verify -crl_check` over the same
// certificates and CRLs; validity at given dates in two time zones; the store
// side effects of building a chain; private keys and the viewer hook. The
// CRLs a certificate is judged by are in CertLibVerificacaoCrlTest.cpp.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/OrvX509CRL.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/TrustStatus.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
namespace trust = orv::crypt::trust;
using S = StatusCertificado;

// ---- verdicts shared with openssl -------------------------------------------

enum class Veredito {
    Valido, Expirado, AindaNaoValido, Revogado, RaizNaoConfiavel, EmissorAusente,
    CrlExpirada, CrlAindaNaoValida, SemCrl, Outro
};

const char* nomeVeredito(Veredito v) {
    static const char* nomes[] = {"Valido", "Expirado", "AindaNaoValido", "Revogado",
                                  "RaizNaoConfiavel", "EmissorAusente", "CrlExpirada",
                                  "CrlAindaNaoValida", "SemCrl", "Outro"};
    return nomes[static_cast<int>(v)];
}

// openssl's first verification error (X509_V_ERR_*) as a verdict.
Veredito vereditoOpenssl(int erro) {
    static const std::map<int, Veredito> tabela{
        {0, Veredito::Valido},
        {10, Veredito::Expirado},           // certificate has expired
        {9, Veredito::AindaNaoValido},      // certificate is not yet valid
        {23, Veredito::Revogado},           // certificate revoked
        {19, Veredito::RaizNaoConfiavel},   // self-signed certificate in chain
        {18, Veredito::RaizNaoConfiavel},   // self-signed leaf
        {20, Veredito::EmissorAusente},     // unable to get local issuer certificate
        {2, Veredito::EmissorAusente},      // unable to get issuer certificate
        {12, Veredito::CrlExpirada},        // CRL has expired
        {11, Veredito::CrlAindaNaoValida},  // CRL is not yet valid
        {3, Veredito::SemCrl},              // unable to get certificate CRL
        {8, Veredito::SemCrl},              // CRL signature failure: no usable CRL
        {36, Veredito::SemCrl},             // unhandled critical CRL extension: no usable CRL
        {44, Veredito::SemCrl},             // different CRL scope: no CRL for this certificate
    };
    const auto it = tabela.find(erro);
    return it == tabela.end() ? Veredito::Outro : it->second;
}

// Ours: path faults from the chain bits first (openssl builds the path before
// it looks at times and CRLs), then the status code.
Veredito vereditoNosso(std::int32_t bitsCadeia, int status) {
    if (bitsCadeia < 0) return Veredito::Outro;
    if (bitsCadeia & trust::UntrustedRoot) return Veredito::RaizNaoConfiavel;
    if (bitsCadeia & trust::PartialChain) return Veredito::EmissorAusente;
    switch (status) {
    case S::OK: return bitsCadeia == 0 ? Veredito::Valido : Veredito::Outro;
    case S::EXPIRADO: return Veredito::Expirado;
    case S::AINDA_NAO_VALIDO: return Veredito::AindaNaoValido;
    case S::REVOGADO: return Veredito::Revogado;
    case S::CRL_EXPIRADA: return Veredito::CrlExpirada;
    case S::CRL_AINDA_NAO_VALIDA: return Veredito::CrlAindaNaoValida;
    case S::SEM_CRL: return Veredito::SemCrl;
    default: return Veredito::Outro;
    }
}

// Runs openssl with its diagnostics captured (they go to standard error):
// the argument vector is passed through, never re-parsed by a shell.
SaidaOpenssl opensslComErros(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), {"bash", "-c", "exec openssl \"$@\" 2>&1", "openssl"});
    SaidaOpenssl r;
    r.codigo = orv::os::runCapture(argumentos, &r.saida);
    return r;
}

std::string concatenarPem(const std::filesystem::path& destino, const std::vector<std::string>& stems) {
    std::ofstream out(destino);
    for (const auto& s : stems) {
        std::ifstream in(pki(s + ".pem"));
        out << in.rdbuf();
    }
    return destino.string();
}

// ---- the chain table -------------------------------------------------------

struct CasoCadeia {
    const char* nome;
    const char* stem;
    std::vector<std::string> cas;  // put in the user's "CA"; root-ca is always in "Root"
    const char* crl;               // put in "CA" and given to openssl; "" none
    Veredito esperado;
    int existeCrlEsperado;
};

const CasoCadeia kCasosCadeia[] = {
    {"valido", "ee-person", {"intermediate-ca"}, "intermediate-ca", Veredito::Valido, S::OK},
    {"empresaValida", "ee-company", {"intermediate-ca"}, "intermediate-ca", Veredito::Valido, S::OK},
    {"expirado", "ee-expired", {"intermediate-ca"}, "intermediate-ca", Veredito::Expirado, S::OK},
    {"aindaNaoValido", "ee-notyetvalid", {"intermediate-ca"}, "intermediate-ca", Veredito::AindaNaoValido, S::OK},
    {"revogado", "ee-revoked", {"intermediate-ca"}, "intermediate-ca", Veredito::Revogado, S::OK},
    {"raizNaoConfiavel", "ee-unrelated", {"unrelated-root"}, "", Veredito::RaizNaoConfiavel, S::SEM_CRL},
    {"emissorAusente", "ee-person", {}, "", Veredito::EmissorAusente, S::SEM_CRL},
    {"crlExpirada", "ee-person", {"intermediate-ca"}, "intermediate-ca-expired", Veredito::CrlExpirada,
     S::CRL_EXPIRADA},
    {"crlAindaNaoValida", "ee-person", {"intermediate-ca"}, "intermediate-ca-notyetvalid",
     Veredito::CrlAindaNaoValida, S::CRL_AINDA_NAO_VALIDA},
    {"semCrl", "ee-person", {"intermediate-ca"}, "", Veredito::SemCrl, S::SEM_CRL},
    // The store refuses the forged list, so there is no CRL to use; openssl
    // reports its bad signature.
    {"crlForjada", "ee-person", {"intermediate-ca"}, "intermediate-ca-forged", Veredito::SemCrl, S::SEM_CRL},
    // Lists for part of the issuer's certificates: only one whose scope takes
    // in the certificate is used; any other is as no CRL, never "not revoked".
    {"crlSoDeUsuariosRevogado", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-idp-user", Veredito::Revogado,
     S::OK},
    {"crlSoDeUsuariosValido", "ee-person", {"intermediate-ca"}, "intermediate-ca-idp-user", Veredito::Valido, S::OK},
    {"crlDoPontoRevogado", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-idp-dp", Veredito::Revogado, S::OK},
    {"crlSoDeAcs", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-idp-ca-empty", Veredito::SemCrl, S::SEM_CRL},
    {"crlDeOutroPonto", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-idp-otherdp-empty", Veredito::SemCrl,
     S::SEM_CRL},
    {"crlPorMotivos", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-idp-reasons-empty", Veredito::SemCrl,
     S::SEM_CRL},
    {"crlIndireta", "ee-person", {"intermediate-ca"}, "intermediate-ca-idp-indirect-empty", Veredito::SemCrl,
     S::SEM_CRL},
    {"crlComExtensaoCriticaDesconhecida", "ee-revoked", {"intermediate-ca"}, "intermediate-ca-unknown-critical-empty",
     Veredito::SemCrl, S::SEM_CRL},
};

class CertLibCadeia : public ::testing::TestWithParam<CasoCadeia> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibCadeia, VereditoConfereComOpensslVerify) {
    const auto& c = GetParam();
    adicionar("Root", "root-ca");
    for (const auto& s : c.cas) adicionar("CA", s);
    const std::string crl = c.crl;
    if (!crl.empty()) {
        if (crl == "intermediate-ca-forged") {
            EXPECT_THROW(adicionarCrl(crl), orv::crypt::CryptError);
        } else {
            adicionarCrl(crl);
        }
    }

    std::vector<std::string> args{"verify", "-no-CApath", "-no-CAstore", "-crl_check", "-CAfile",
                                  pki("root-ca.pem").string()};
    if (!c.cas.empty()) {
        args.push_back("-untrusted");
        args.push_back(concatenarPem(arvore_.root() / "cas.pem", c.cas));
    }
    if (!crl.empty()) {
        args.push_back("-CRLfile");
        args.push_back(pki(crl + ".crl.pem").string());
    }
    args.push_back(pki(std::string(c.stem) + ".pem").string());
    const auto r = opensslComErros(args);
    int erro = 0;
    if (r.codigo != 0) {
        const auto p = r.saida.find("error ");
        ASSERT_NE(p, std::string::npos) << r.saida;
        erro = std::stoi(r.saida.substr(p + 6));
    }
    const Veredito deles = vereditoOpenssl(erro);

    Certificate cert(certificadoPki(c.stem));
    const std::int32_t bits = cert.verificarCadeiaCertificacao();
    const int status = cert.status();
    const Veredito nosso = vereditoNosso(bits, status);

    EXPECT_EQ(nomeVeredito(deles), nomeVeredito(c.esperado)) << r.saida;
    EXPECT_EQ(nomeVeredito(nosso), nomeVeredito(c.esperado)) << "bits " << bits << " status " << status;
    EXPECT_EQ(nomeVeredito(nosso), nomeVeredito(deles));
    EXPECT_EQ(cert.existeCRL(), c.existeCrlEsperado);

    // The first element is the certificate itself.
    ASSERT_GE(cert.getCountCadeiaCertificacao(), 1);
    EXPECT_EQ(cert.getHashCadeiaCertificacao(0), cert.getIdCertificado());
    const auto n = static_cast<std::size_t>(cert.getCountCadeiaCertificacao());
    EXPECT_EQ(cert.getHashCadeiaCertificacao(n), "");
    EXPECT_EQ(cert.getErrorCadeiaCertificacao(n), 64);
    EXPECT_EQ(cert.getStatusCadeiaCertificacao(n), -2);
    if (c.esperado != Veredito::RaizNaoConfiavel && c.esperado != Veredito::EmissorAusente) {
        ASSERT_EQ(n, 3u);
        EXPECT_EQ(cert.getHashCadeiaCertificacao(1), certificadoPki("intermediate-ca").thumbprint());
        EXPECT_EQ(cert.getHashCadeiaCertificacao(2), certificadoPki("root-ca").thumbprint());
        EXPECT_NE(cert.getStatusCadeiaCertificacao(2) & trust::IsSelfSigned, 0);
        EXPECT_EQ(cert.getErrorCadeiaCertificacao(1), 0);
        EXPECT_EQ(cert.getErrorCadeiaCertificacao(2), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pki, CertLibCadeia, ::testing::ValuesIn(kCasosCadeia),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---- revocation details against openssl crl ----------------------------------

class CertLibRevogacao : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_F(CertLibRevogacao, MotivoEDataConferemComOpensslCrl) {
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    adicionarCrl("intermediate-ca");
    Certificate cert(certificadoPki("ee-revoked"));

    // openssl's reading of the entry for this serial.
    const auto r = openssl({"crl", "-in", pki("intermediate-ca.crl").string(), "-inform", "DER",
                            "-noout", "-text"});
    ASSERT_EQ(r.codigo, 0);
    const auto ls = linhas(r.saida);
    std::string data, motivo;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (ls[i].find("Serial Number: " + cert.getNumeroSerial()) == std::string::npos) continue;
        for (std::size_t j = i + 1; j < ls.size() && ls[j].find("Serial Number:") == std::string::npos; ++j) {
            const auto p = ls[j].find("Revocation Date: ");
            if (p != std::string::npos) data = ls[j].substr(p + 17);
            if (ls[j].find("CRL Reason Code") != std::string::npos && j + 1 < ls.size())
                motivo = ls[j + 1].substr(ls[j + 1].find_first_not_of(' '));
        }
    }
    ASSERT_FALSE(data.empty());
    static const std::map<std::string, std::string> codigos{
        {"Unspecified", "00"}, {"Key Compromise", "01"}, {"CA Compromise", "02"},
        {"Affiliation Changed", "03"}, {"Superseded", "04"}, {"Cessation Of Operation", "05"},
        {"Certificate Hold", "06"}};

    for (const auto& fuso : fusosDeTeste()) {
        FusoHorario tz(fuso);
        EXPECT_EQ(cert.verificarCRL(), S::REVOGADO);
        // The revocation date is UTC whatever the zone.
        EXPECT_EQ(cert.getDataRevogacao(), fileTimeDeTextoOpenssl(data).toText()) << fuso;
        EXPECT_EQ(cert.getDataRevogacao(), "15/06/2010 12:00:00");
        EXPECT_EQ(cert.getMotivoRevogacao(), codigos.at(motivo));
        ASSERT_NE(cert.getCRL(), nullptr);
    }

    // A certificate the list does not name: not revoked, no details.
    Certificate bom(certificadoPki("ee-person"));
    EXPECT_EQ(bom.verificarCRL(), S::OK);
    EXPECT_EQ(bom.getMotivoRevogacao(), "");
    EXPECT_EQ(bom.getDataRevogacao(), "");
}

// ---- validity at a date (the verification date is UTC) -----------------------

struct CasoData {
    const char* nome;
    const char* stem;
    const char* data;
    int esperado;
};

const CasoData kCasosData[] = {
    {"igualAoFim", "ee-expired", "01/01/2001 00:00:00", S::OK},
    {"umSegundoDepoisDoFim", "ee-expired", "01/01/2001 00:00:01", S::EXPIRADO},
    // Read as UTC this is inside the validity; read as Sao Paulo time (UTC-2
    // in that summer) it would be past the end.
    {"horaAntesDoFimEmUtc", "ee-expired", "31/12/2000 23:00:00", S::OK},
    {"igualAoInicio", "ee-expired", "01/01/2000 00:00:00", S::OK},
    {"umSegundoAntesDoInicio", "ee-expired", "31/12/1999 23:59:59", S::AINDA_NAO_VALIDO},
    // Read as Sao Paulo time this would already be valid.
    {"meiaHoraAntesDoInicioEmUtc", "ee-notyetvalid", "31/12/2097 23:30:00", S::AINDA_NAO_VALIDO},
    {"soAData", "ee-notyetvalid", "01/01/2098", S::OK},
    {"diaInvalido", "ee-person", "32/01/2020 00:00:00", S::DATAS_ILEGIVEIS},
    {"horaInvalida", "ee-person", "01/01/2020 25:00:00", S::DATAS_ILEGIVEIS},
    {"formatoIso", "ee-person", "2020-01-01 00:00:00", S::DATAS_ILEGIVEIS},
    {"lixo", "ee-person", "ontem", S::DATAS_ILEGIVEIS},
};

class CertLibValidadeNaData : public ::testing::TestWithParam<CasoData> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibValidadeNaData, MesmoResultadoNosDoisFusos) {
    const auto& c = GetParam();
    for (const auto& fuso : fusosDeTeste()) {
        FusoHorario tz(fuso);
        Certificate cert(certificadoPki(c.stem));
        cert.setDataVerifica(c.data);
        EXPECT_EQ(cert.verificarValidade(), c.esperado) << fuso;
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibValidadeNaData, ::testing::ValuesIn(kCasosData),
                         [](const auto& info) { return std::string(info.param.nome); });

// Now, with no verification date, against openssl's own reading of the dates.
class CertLibValidadeAgora : public ::testing::TestWithParam<LinhaManifesto> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibValidadeAgora, ConfereComDatasDoOpenssl) {
    const auto& m = GetParam();
    const auto agora = orv::os::FileTime::now();
    int esperado = S::OK;
    if (fileTimeDeGeneralizedTime(m.inicio) > agora) esperado = S::AINDA_NAO_VALIDO;
    else if (agora > fileTimeDeGeneralizedTime(m.fim)) esperado = S::EXPIRADO;
    for (const auto& fuso : fusosDeTeste()) {
        FusoHorario tz(fuso);
        Certificate cert(certificadoPki(m.stem));
        EXPECT_EQ(cert.verificarValidade(), esperado) << fuso;
    }
}

INSTANTIATE_TEST_SUITE_P(Manifesto, CertLibValidadeAgora, ::testing::ValuesIn(lerManifesto()),
                         [](const auto& info) {
                             std::string n = info.param.stem;
                             for (auto& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// ---- store side effects of building a chain ----------------------------------

class CertLibCadeiaLojas : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_F(CertLibCadeiaLojas, RaizNaoConfiavelNuncaVaiParaRoot) {
    adicionar("Root", "root-ca");
    // The foreign root is only a candidate (in "MY"); even a gate that says
    // yes to everything is never asked.
    adicionar("MY", "unrelated-root");
    std::atomic<int> perguntas{0};
    orv::crypt::TrustGate::Scoped portao([&](const auto&, auto) {
        ++perguntas;
        return true;
    });
    Certificate cert(certificadoPki("ee-unrelated"));
    const auto bits = cert.verificarCadeiaCertificacao();
    ASSERT_GE(bits, 0);
    EXPECT_NE(bits & trust::UntrustedRoot, 0);
    EXPECT_EQ(perguntas.load(), 0);
    const auto raiz = certificadoPki("unrelated-root").sha1();
    EXPECT_FALSE(repositorio("Root").findBySha1(raiz).has_value());
    EXPECT_FALSE(repositorio("CA").findBySha1(raiz).has_value());
    EXPECT_EQ(repositorio("Root").certificateCount(), 1u);
}

TEST_F(CertLibCadeiaLojas, IntermediariaVaiParaCAUmaVez) {
    adicionar("Root", "root-ca");
    adicionar("MY", "intermediate-ca");
    std::atomic<int> perguntas{0};
    orv::crypt::TrustGate::Scoped portao([&](const auto&, auto) {
        ++perguntas;
        return true;
    });
    const auto intermediaria = certificadoPki("intermediate-ca").sha1();
    EXPECT_FALSE(repositorio("CA").findBySha1(intermediaria).has_value());
    for (int vez = 0; vez < 2; ++vez) {
        Certificate cert(certificadoPki("ee-person"));
        EXPECT_EQ(cert.verificarCadeiaCertificacao(), 0);
        EXPECT_TRUE(repositorio("CA").findBySha1(intermediaria).has_value());
        EXPECT_EQ(repositorio("CA").certificateCount(), 1u);
    }
    // The trusted root is already in "Root": nothing is added, nobody asked.
    EXPECT_EQ(perguntas.load(), 0);
    EXPECT_EQ(repositorio("Root").certificateCount(), 1u);
}

TEST_F(CertLibCadeiaLojas, RaizConfiavelDaMaquinaNaoEPerguntada) {
    // The root trusted through the machine's "Root" is seen by the user's
    // merged view; the build adds nothing and asks nobody.
    {
        orv::crypt::TrustGate::Scoped sim([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::LocalMachine, "Root")
            .add(certificadoPki("root-ca"), orv::crypt::AddDisposition::Always);
    }
    adicionar("CA", "intermediate-ca");
    std::atomic<int> perguntas{0};
    orv::crypt::TrustGate::Scoped portao([&](const auto&, auto) {
        ++perguntas;
        return false;
    });
    Certificate cert(certificadoPki("ee-person"));
    EXPECT_EQ(cert.verificarCadeiaCertificacao(), 0);
    EXPECT_EQ(perguntas.load(), 0);
}

// ---- small questions -------------------------------------------------------

class CertLibAutoAssinada : public ::testing::TestWithParam<std::pair<std::string, int>> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibAutoAssinada, ConfereComOpenssl) {
    const auto& [stem, esperado] = GetParam();
    // openssl: a certificate that verifies with itself as the only anchor.
    const auto r = opensslComErros({"verify", "-no-CApath", "-no-CAstore", "-partial_chain",
                                    "-check_ss_sig", "-CAfile", pki(stem + ".pem").string(),
                                    pki(stem + ".pem").string()});
    const bool autoPeloOpenssl = r.codigo == 0 &&
        certificadoPki(stem).subject() == certificadoPki(stem).issuer();
    Certificate cert(certificadoPki(stem));
    EXPECT_EQ(cert.isAutoAssinada(), esperado);
    EXPECT_EQ(cert.isAutoAssinada() == 1, autoPeloOpenssl);
}

INSTANTIATE_TEST_SUITE_P(Pki, CertLibAutoAssinada,
                         ::testing::Values(std::pair{std::string("root-ca"), 1},
                                           std::pair{std::string("unrelated-root"), 1},
                                           std::pair{std::string("intermediate-ca"), 0},
                                           std::pair{std::string("ee-person"), 0}),
                         [](const auto& info) {
                             std::string n = info.param.first;
                             for (auto& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

class CertLibChavePrivada : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_F(CertLibChavePrivada, AchaChaveDeCertificadoAbertoPorHash) {
    const auto p12 = lerBytes(pki("ee-person.p12"));
    const auto importado = orv::crypt::Pkcs12Importer::import(
        p12, orv::crypt::Secret(std::string("teste123")), orv::crypt::StoreScope::CurrentUser, "MY");
    adicionar("AddressBook", "ee-company");

    const std::string hash = certificadoPki("ee-person").thumbprint();
    Certificate porHash(hash, Certificate::TEXTO_HASH);
    ASSERT_EQ(porHash.getIdCertificado(), hash);
    EXPECT_EQ(porHash.existeChavePrivada(), 1);
    // Opened from its bytes the certificate carries no link to a key.
    Certificate porBase64(codificarBase64(lerBytes(pki("ee-person.der"))), Certificate::TEXTO_BASE64);
    EXPECT_EQ(porBase64.existeChavePrivada(), 0);
    // A certificate in a store without a key.
    Certificate semChave(certificadoPki("ee-company").thumbprint(), Certificate::TEXTO_HASH);
    ASSERT_FALSE(semChave.getIdCertificado().empty());
    EXPECT_EQ(semChave.existeChavePrivada(), 0);
    // The importer's own context carries the link.
    Certificate doImportador(importado.certificate);
    EXPECT_EQ(doImportador.existeChavePrivada(), 1);
}

class CertLibVisualizador : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
    void TearDown() override { Certificate::setVisualizador({}); }
};

TEST_F(CertLibVisualizador, SemVisualizadorDaMenos502) {
    Certificate::setVisualizador({});
    Certificate cert(certificadoPki("ee-person"));
    EXPECT_EQ(cert.mostrarCertificado(), S::VISUALIZADOR_AUSENTE);

    std::string titulo, mostrado;
    Certificate::setVisualizador([&](const orv::crypt::CertificateContext& c, const std::string& t) {
        titulo = t;
        mostrado = c.thumbprint();
    });
    EXPECT_EQ(cert.mostrarCertificado(), S::OK);
    EXPECT_EQ(titulo, "Certificado");
    EXPECT_EQ(mostrado, cert.getIdCertificado());

    Certificate vazio("", Certificate::TEXTO_HASH);
    EXPECT_EQ(vazio.mostrarCertificado(), S::SEM_CONTEXTO);
}

}  // namespace
}  // namespace orv::certlib
