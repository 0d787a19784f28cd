#pragma once
// Test helper of the servers' Certificado classes: the forwarding table. Each
// method a script can call is called by name through IDispatch on the
// server's object and its answer compared with what the certificate
// library's Certificate gives for the same certificate, the same arguments
// and the same order of calls. What the library's answers are worth is
// checked once, against `openssl x509`, in the library's own tests; a
// server's test shows only that each of its methods reaches the right getter
// with the right argument and reports its answer in the server's family.
//
//   ConvencaoDoServidor c{traduzirComoEsteServidor, textoComoChegaPeloIDispatch, {}};
//   conferirEncaminhamento(objeto, ICertificado::typeInfo(), certificadoDaBiblioteca, c);

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/com/CertificadoCom.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/InterfaceInfo.h"
#include "platform/com/Variant.h"
#include "platform/com/testing/ChamadasCom.h"

namespace orv::certlib::com::testing {

// An answer: a text, or a number.
struct Valor {
    bool ehTexto = false;
    std::string texto;
    int numero = 0;
    bool operator==(const Valor&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Valor& v) {
    return v.ehTexto ? os << '"' << v.texto << '"' : os << v.numero;
}
inline Valor textoValor(std::string s) { return {true, std::move(s), 0}; }
inline Valor numeroValor(int v) { return {false, {}, v}; }

// An argument: the text for a BSTR parameter, the number otherwise.
struct Argumento {
    std::string texto;
    int numero = 0;
};

// Calls method `m` by name through IDispatch (GetIDsOfNames, then Invoke).
inline Valor invocar(orv::com::IDispatch* objeto, const orv::com::MethodInfo& m,
                     const std::vector<Argumento>& argumentos) {
    using namespace orv::com;
    std::u16string nome(m.name.begin(), m.name.end());
    LPOLESTR nomes[] = {nome.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(objeto->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), S_OK) << m.name;
    std::vector<VARIANT> args;
    for (std::size_t i = 0; i < m.argumentCount(); ++i) {
        VARIANT v;
        VariantInit(&v);
        const bool ehTexto = m.params[i].type == VT_BSTR;
        v.vt = ehTexto ? VT_BSTR : VT_I4;
        if (ehTexto) v.bstrVal = bstrFromUtf8(argumentos.at(i).texto);
        else v.lVal = argumentos.at(i).numero;
        args.push_back(v);
    }
    std::reverse(args.begin(), args.end());  // rgvarg is in reverse order
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    VARIANT r;
    VariantInit(&r);
    UINT erroArg = 0;
    EXPECT_EQ(objeto->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &r, nullptr, &erroArg), S_OK) << m.name;
    Valor valor;
    if (r.vt == VT_BSTR) {
        valor.ehTexto = true;
        valor.texto = r.bstrVal ? utf8FromBstr(r.bstrVal) : std::string();
    } else if (r.vt == VT_I4 || r.vt == VT_INT) {
        valor.numero = r.lVal;
    } else if (m.hasRetval()) {
        ADD_FAILURE() << m.name << ": result type " << r.vt;
    }
    VariantClear(&r);
    for (auto& v : args) VariantClear(&v);
    return valor;
}

// What the library gives for a method, called as the Certificado classes
// call it (a name getter without index reads index 0).
using Leitura = std::function<Valor(Certificate&, const Argumento&)>;

namespace detail {
using Texto0 = std::string (Certificate::*)() const;
using TextoI = std::string (Certificate::*)(std::size_t) const;
template <class R>
using Numero0 = R (Certificate::*)() const;
template <class R>
using NumeroI = R (Certificate::*)(std::size_t) const;
using NumeroT = int (Certificate::*)(const std::string&) const;

// Indices as the classes pass them: a negative one is out of every range.
inline std::size_t posicao(int i) { return orv::certlib::com::detail::posicao(i); }

// Bytes as the characters U+0000 to U+00FF of their values, in UTF-8.
inline std::string utf8DeBytes(const std::string& bytes) {
    std::string s;
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        if (v < 0x80) {
            s.push_back(static_cast<char>(v));
        } else {
            s.push_back(static_cast<char>(0xC0 | (v >> 6)));
            s.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        }
    }
    return s;
}

inline Leitura texto(Texto0 g) {
    return [g](Certificate& c, const Argumento&) { return textoValor((c.*g)()); };
}
inline Leitura textoIndice0(TextoI g) {
    return [g](Certificate& c, const Argumento&) { return textoValor((c.*g)(0)); };
}
inline Leitura textoIndice(TextoI g) {
    return [g](Certificate& c, const Argumento& a) { return textoValor((c.*g)(posicao(a.numero))); };
}
template <class R>
Leitura numero(Numero0<R> g) {
    return [g](Certificate& c, const Argumento&) { return numeroValor(static_cast<int>((c.*g)())); };
}
template <class R>
Leitura numeroIndice(NumeroI<R> g) {
    return [g](Certificate& c, const Argumento& a) { return numeroValor(static_cast<int>((c.*g)(posicao(a.numero)))); };
}
inline Leitura numeroTexto(NumeroT g) {
    return [g](Certificate& c, const Argumento& a) { return numeroValor((c.*g)(a.texto)); };
}
template <class R>
Leitura numeroMutavel(R (Certificate::*g)()) {
    return [g](Certificate& c, const Argumento&) { return numeroValor(static_cast<int>((c.*g)())); };
}
}  // namespace detail

// Every method of both servers' Certificado interfaces that answers
// something, with the library member it reaches.
inline const std::map<std::string, Leitura>& leiturasDaBiblioteca() {
    using namespace detail;
    using C = Certificate;
    static const std::map<std::string, Leitura> tabela{
        {"getDataTermino", texto(&C::getDataTermino)},
        {"getDataInicio", texto(&C::getDataInicio)},
        {"getIdCertificado", texto(&C::getIdCertificado)},
        {"getNumeroSerial", texto(&C::getNumeroSerial)},
        {"getAssunto", texto(&C::getAssunto)},
        {"getAssuntoCN", textoIndice0(&C::getAssuntoCN)},
        {"getAssuntoO", textoIndice0(&C::getAssuntoO)},
        {"getAssuntoOU", textoIndice0(&C::getAssuntoOU)},
        {"getAssuntoL", textoIndice0(&C::getAssuntoL)},
        {"getAssuntoS", textoIndice0(&C::getAssuntoS)},
        {"getAssuntoC", textoIndice0(&C::getAssuntoC)},
        {"getAssuntoE", textoIndice0(&C::getAssuntoE)},
        {"getEmissor", texto(&C::getEmissor)},
        {"getEmissorCN", textoIndice0(&C::getEmissorCN)},
        {"getEmissorO", textoIndice0(&C::getEmissorO)},
        {"getEmissorOU", textoIndice0(&C::getEmissorOU)},
        {"getEmissorL", textoIndice0(&C::getEmissorL)},
        {"getEmissorS", textoIndice0(&C::getEmissorS)},
        {"getEmissorC", textoIndice0(&C::getEmissorC)},
        {"getEmissorE", textoIndice0(&C::getEmissorE)},
        {"getCountAssuntoOU", numero(&C::getCountAssuntoOU)},
        {"getMultiplosAssuntoOU", textoIndice(&C::getAssuntoOU)},
        {"getCountEmissorOU", numero(&C::getCountEmissorOU)},
        {"getMultiplosEmissorOU", textoIndice(&C::getEmissorOU)},
        {"getRFC822Name", texto(&C::getRFC822Name)},
        {"getCPF", texto(&C::getCPF)},
        {"getRG", texto(&C::getRG)},
        {"getDataNascimentoTitular", texto(&C::getDataNascimentoTitular)},
        {"getNIS", texto(&C::getNIS)},
        {"getOrgaoExpedidor", texto(&C::getOrgaoExpedidor)},
        {"getCEIPF", texto(&C::getCEIPF)},
        {"getCEIPJ", texto(&C::getCEIPJ)},
        {"getCNPJ", texto(&C::getCNPJ)},
        {"getNomeResponsavel", texto(&C::getNomeResponsavel)},
        {"getTituloEleitor", texto(&C::getTituloEleitor)},
        {"getZonaEleitoral", texto(&C::getZonaEleitoral)},
        {"getSecaoEleitoral", texto(&C::getSecaoEleitoral)},
        {"getMunicipioUF", texto(&C::getMunicipioUF)},
        {"existeExtensao", numeroTexto(&C::existeExtensao)},
        {"existeFinalidade", numeroTexto(&C::existeFinalidade)},
        {"existeUsoChave", numeroTexto(&C::existeUsoChave)},
        {"getCountCRL", numero(&C::getCountCRL)},
        {"getCountEndCRL", numero(&C::getCountEndCRL)},
        {"getCountUsoChaves", numero(&C::getCountUsoChaves)},
        {"getCountFinalidades", numero(&C::getCountFinalidades)},
        {"getCountExtensoes", numero(&C::getCountExtensoes)},
        {"getCountUsoExtendidoChaves", numero(&C::getCountUsoExtendidoChaves)},
        {"getEndCRL", textoIndice(&C::getEndCRL)},
        {"getUsoChaves", textoIndice(&C::getUsoChaves)},
        {"getFinalidades", textoIndice(&C::getFinalidades)},
        {"getUsoExtendidoChaves", textoIndice(&C::getUsoExtendidoChaves)},
        // Each byte of the value arrives as the character of its value.
        {"getExtensaoValor",
         [](Certificate& c, const Argumento& a) {
             return textoValor(utf8DeBytes(c.getExtensaoValor(posicao(a.numero))));
         }},
        {"getExtensaoOID", textoIndice(&C::getExtensaoOID)},
        {"getExtensaoCritica", numeroIndice(&C::getExtensaoCritica)},
        {"getCountPoliticas", numero(&C::getCountPoliticas)},
        {"getPoliticaOID", textoIndice(&C::getPoliticaOID)},
        {"getPoliticaCPS", textoIndice(&C::getPoliticaCPS)},
        {"isAC", numero(&C::isAC)},
        {"isRestricaoCaminho", numero(&C::isRestricaoCaminho)},
        {"getTamanhoRestricaoCaminho", numero(&C::getTamanhoRestricaoCaminho)},
        {"getTipoICPBrasil", numero(&C::getTipoICPBrasil)},
        {"getHashIdentificadorAutoridade", texto(&C::getHashIdentificadorAutoridade)},
        {"mostrarCertificado", numero(&C::mostrarCertificado)},
        {"existeCRL", numeroMutavel(&C::existeCRL)},
        {"verificarCRL", numeroMutavel(&C::verificarCRL)},
        {"verificarValidade", numeroMutavel(&C::verificarValidade)},
        {"status", numeroMutavel(&C::status)},
        {"existeChavePrivada", numero(&C::existeChavePrivada)},
        {"getCountCertificadosCadeia", numero(&C::getCountCadeiaCertificacao)},
        {"getStatusCadeiaCertificacao", numeroIndice(&C::getStatusCadeiaCertificacao)},
        {"getErrorCadeiaCertificacao", numeroIndice(&C::getErrorCadeiaCertificacao)},
        {"getHashCadeiaCertificacao", textoIndice(&C::getHashCadeiaCertificacao)},
        {"verificarCadeiaCertificacao", numeroMutavel(&C::verificarCadeiaCertificacao)},
        {"getMotivoRevogacao", texto(&C::getMotivoRevogacao)},
        {"getDataRevogacao", texto(&C::getDataRevogacao)},
        {"isAutoAssinada", numero(&C::isAutoAssinada)},
        {"getTamanhoChave", numero(&C::getTamanhoChave)},
        {"getCountOIDSubjectAlternativeName", numero(&C::getCountOIDSubjectAlternativeName)},
        {"getOIDSubjectAlternativeName", textoIndice(&C::getOIDSubjectAlternativeName)},
        // The setters: the classes report the library's success (1).
        {"setDataVerifica",
         [](Certificate& c, const Argumento& a) {
             c.setDataVerifica(a.texto);
             return numeroValor(1);
         }},
        {"setSenhaProxy", [](Certificate& c, const Argumento& a) { return numeroValor(c.setSenhaProxy(a.texto)); }},
        {"setLoginProxy", [](Certificate& c, const Argumento& a) { return numeroValor(c.setLoginProxy(a.texto)); }},
    };
    return tabela;
}

// How a server reports the library's answers.
struct ConvencaoDoServidor {
    // A number of the library as the server reports it from method `metodo`.
    std::function<int(const std::string& metodo, int valor)> numero;
    // A text of the library as it arrives through IDispatch.
    std::function<std::string(const std::string&)> texto;
    // Methods the server answers its own way, in place of the table's.
    std::map<std::string, Leitura> proprias;
};

// Methods not walked: the loaders (the test loads both sides itself), the
// CRL download, the object-valued methods (each server's own tests).
inline const std::set<std::string>& metodosForaDoEncaminhamento() {
    static const std::set<std::string> fora{"inicialize", "InicializeCertBase64", "finalize", "baixarCRL",
                                            "setCRL",     "getLCR"};
    return fora;
}

namespace detail {
inline std::vector<std::vector<Argumento>> chamadas(const orv::com::MethodInfo& m, const std::string& data) {
    std::vector<std::vector<Argumento>> v;
    if (m.argumentCount() == 0) {
        v.push_back({});
    } else if (m.params[0].type == orv::com::VT_BSTR) {
        if (m.name.rfind("set", 0) == 0) {
            v.push_back({Argumento{data, 0}});
        } else {
            for (const char* oid : {"", "2.5.29.15", "2.5.29.17", "2.5.29.19", "2.5.29.31", "2.5.29.32", "2.5.29.35",
                                    "2.5.29.37", "1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.8", "128", "64", "4"})
                v.push_back({Argumento{oid, 0}});
        }
    } else {
        for (int i = -1; i <= 4; ++i) v.push_back({Argumento{"", i}});
    }
    return v;
}
}  // namespace detail

// Walks every method of `info` on `servidor` beside `biblioteca` (holding
// the same certificate): first the chain check (so that the chain getters
// have something), then every getter with each argument, then the setters
// with `data`, then every getter again (the dated checks now at that date).
// A method with no reading in the table is a failure. Gives the number of
// calls compared.
inline int conferirEncaminhamento(orv::com::IDispatch* servidor, const orv::com::InterfaceInfo& info,
                                  Certificate& biblioteca, const ConvencaoDoServidor& convencao,
                                  const std::string& data = "01/01/2030 00:00:00") {
    int comparados = 0;
    auto comparar = [&](const orv::com::MethodInfo& m) {
        const auto propria = convencao.proprias.find(m.name);
        const auto comum = leiturasDaBiblioteca().find(m.name);
        const Leitura* leitura = propria != convencao.proprias.end() ? &propria->second
                                 : comum != leiturasDaBiblioteca().end() ? &comum->second
                                                                          : nullptr;
        if (!leitura) {
            ADD_FAILURE() << m.name << " has no reading in the forwarding table";
            return;
        }
        SCOPED_TRACE(m.name);
        for (const auto& args : detail::chamadas(m, data)) {
            const Valor nosso = invocar(servidor, m, args);
            Valor esperado = (*leitura)(biblioteca, args.empty() ? Argumento{} : args[0]);
            if (esperado.ehTexto) esperado.texto = convencao.texto(esperado.texto);
            else if (propria == convencao.proprias.end()) esperado.numero = convencao.numero(m.name, esperado.numero);
            EXPECT_EQ(nosso, esperado) << (args.empty() ? "" : args[0].texto + std::to_string(args[0].numero));
            ++comparados;
        }
    };
    auto getters = [&] {
        for (const auto& m : info.methods())
            if (!metodosForaDoEncaminhamento().count(m.name) && m.name.rfind("set", 0) != 0) comparar(m);
    };
    const auto* cadeia = info.findByName("verificarCadeiaCertificacao");
    EXPECT_TRUE(cadeia);
    if (cadeia) comparar(*cadeia);
    getters();
    for (const auto& m : info.methods())
        if (!metodosForaDoEncaminhamento().count(m.name) && m.name.rfind("set", 0) == 0) comparar(m);
    getters();
    return comparados;
}

// A certificate of the test PKI by its stem, or (semContexto) a thumbprint
// found in no store: a certificate without context, the library's error codes.
struct CasoEncaminhamento {
    std::string nome;
    bool semContexto = false;
};
inline void PrintTo(const CasoEncaminhamento& caso, std::ostream* os) { *os << caso.nome; }

// Every stem of the test PKI's manifest (its first column), then the
// certificate without context.
inline std::vector<CasoEncaminhamento> casosEncaminhamento(const std::filesystem::path& manifesto) {
    std::vector<CasoEncaminhamento> v;
    std::ifstream in(manifesto);
    for (std::string linha; std::getline(in, linha);) {
        const auto tab = linha.find('\t');
        if (tab != std::string::npos && tab > 0) v.push_back({linha.substr(0, tab)});
    }
    v.push_back({"sem-contexto", true});
    return v;
}
inline std::string nomeDoCaso(const ::testing::TestParamInfo<CasoEncaminhamento>& info) {
    std::string n = info.param.nome;
    for (auto& c : n)
        if (c == '-') c = '_';
    return n;
}

// Loads the case into the server's object (InicializeCertBase64 of
// <pasta>/<stem>.der, or inicialize with the unknown thumbprint) and gives the
// library's object loaded the same way.
template <class I>
std::unique_ptr<Certificate> carregarNosDois(I* objeto, const CasoEncaminhamento& caso,
                                             const std::filesystem::path& pasta) {
    using orv::testing::Texto;
    if (caso.semContexto) {
        const std::string digital(40, 'A');
        EXPECT_EQ(objeto->inicialize(Texto(digital)), orv::com::S_OK);
        return std::make_unique<Certificate>(digital, Certificate::TEXTO_HASH);
    }
    std::ifstream in(pasta / (caso.nome + ".der"), std::ios::binary);
    EXPECT_TRUE(in) << caso.nome;
    const std::vector<std::uint8_t> der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string b64 = codificarBase64(der);
    EXPECT_EQ(objeto->InicializeCertBase64(Texto(b64)), orv::com::S_OK);
    return std::make_unique<Certificate>(b64, Certificate::TEXTO_BASE64);
}

}  // namespace orv::certlib::com::testing
