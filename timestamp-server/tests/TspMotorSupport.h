#pragma once
// The engine against the loopback authority: a fixture that starts the
// authority, points an engine at one of its front ends, and checks what the
// engine accepted with the openssl command line.

#include "platform/os/testing/Regex.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Protocolador.h"
#include "timestamp-server/engine/ServicoHash.h"
#include "timestamp-server/testing/LoopbackTsa.h"
#include "timestamp-server/testing/TsaScripts.h"
#include "timestamp-server/tests/TspTestSupport.h"

namespace orv::tspk::test {

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaAnswer;
using orv::tspk::testing::TsaOptions;
using orv::tspk::testing::TsaRequest;
using orv::tspk::testing::TsaSigner;

class TspMotor : public TspTeste {
protected:
    explicit TspMotor(TsaOptions opcoes = TsaOptions::defaults(pki(""))) {
        confiarRaizTeste();
        tsa = std::make_unique<LoopbackTsa>(std::move(opcoes));
        motor = std::make_unique<Protocolador>();
        // The engine sets platform/net's process connect time-out; nothing here waits for it.
        orv::net::NetOptions::setConnectTimeout(std::chrono::seconds(5));
        motor->setTempoLimiteTcp(std::chrono::milliseconds(800));
        motor->setTempoLimiteHttp(std::chrono::milliseconds(800));
        motor->setTipoArqSaida(1);
        motor->setCaminhoArqSaida(saida().string());
        usar("http");
    }

    // The issuer of the authority's certificate in "CA": tokens that carry
    // the signer's certificate alone reach the trusted root through it.
    void intermediariaEmCA() {
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA")
            .add(orv::crypt::CertificateContext::fromFile(pki("intermediate-ca.pem")),
                 orv::crypt::AddDisposition::UseExisting);
    }

    fs::path saida() {
        const fs::path p = pasta / "saida";
        fs::create_directories(p);
        return p;
    }

    void usar(const std::string& transporte) {
        if (transporte == "http") motor->setServidor(tsa->httpUrl());
        if (transporte == "https") motor->setServidor(tsa->httpsUrl("/tsa", "localhost"));
        if (transporte == "tcp") {
            motor->setServidor("127.0.0.1");
            motor->setPorta(tsa->tcpPort());
        }
    }

    fs::path documento(const std::string& nome = "contrato.pdf", const std::string& conteudo = "contrato de teste\n") {
        const fs::path p = pasta / nome;
        gravarTexto(p, conteudo);
        return p;
    }

    Bytes ultimaConsulta() {
        const auto pedidos = tsa->requests();
        return pedidos.empty() ? Bytes{} : pedidos.back().query;
    }

    // `openssl ts -verify` of a response against the query that asked for it.
    Saida verificarComOpenssl(const Bytes& resposta, const Bytes& consulta) {
        arquivo("openssl.tsr", resposta);
        arquivo("openssl.tsq", LoopbackTsa::toRfcQuery(consulta));
        return openssl({"ts", "-verify", "-in", "openssl.tsr", "-queryfile", "openssl.tsq", "-CAfile",
                        pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    }

    // A responder that answers with a token signed by `assinante`, made for
    // the query; `ajuste` may change the TSTInfo first.
    void responderComToken(const std::string& assinante,
                           std::function<void(orv::tspk::testing::TstInfoFields&)> ajuste = nullptr,
                           int status = 0) {
        tsa->setResponder([this, assinante, ajuste, status](const TsaRequest& r) {
            auto campos = orv::tspk::testing::answering(LoopbackTsa::toRfcQuery(r.query));
            if (ajuste) ajuste(campos);
            TsaSigner assinador(pki(""), pasta / "assinador", assinante);
            return TsaAnswer::reply(orv::tspk::testing::timeStampResp(
                orv::tspk::testing::statusInfo(status), assinador.token(orv::tspk::testing::tstInfo(campos))));
        });
    }

    std::unique_ptr<LoopbackTsa> tsa;
    std::unique_ptr<Protocolador> motor;
};

// The fields `openssl ts -reply -in R -text` shows.
struct CamposOpenssl {
    std::map<std::string, std::string> linhas;  // "Version" -> "1", ...
    std::string mensagemHex;                    // the Message data dump, upper case

    static CamposOpenssl ler(const std::string& texto) {
        CamposOpenssl c;
        std::istringstream in(texto);
        std::string linha;
        bool dump = false;
        const std::regex bytes(R"(^\s+[0-9a-f]{4} - ((?:[0-9a-f]{2}[ -]?)+))");
        while (std::getline(in, linha)) {
            std::smatch m;
            if (dump && std::regex_search(linha, m, bytes)) {
                for (char ch : m[1].str())
                    if (std::isxdigit(static_cast<unsigned char>(ch)))
                        c.mensagemHex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
                continue;
            }
            dump = linha.rfind("Message data:", 0) == 0;
            const auto dois = linha.find(": ");
            if (dois != std::string::npos) c.linhas[linha.substr(0, dois)] = linha.substr(dois + 2);
        }
        return c;
    }
    std::string operator[](const std::string& k) const {
        auto it = linhas.find(k);
        return it == linhas.end() ? std::string() : it->second;
    }
};

// "0x01F4" -> "500".
inline std::string hexParaDecimal(const std::string& hex) {
    return std::to_string(std::stoull(hex.substr(hex.rfind("0x") == 0 ? 2 : 0), nullptr, 16));
}

// genTime "20261213144015Z" as openssl prints it: "Dec 13 14:40:15 2026 GMT".
inline std::string dataComoOpenssl(const std::string& g) {
    static const char* meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (g.size() < 15) return {};
    char b[64];
    std::snprintf(b, sizeof b, "%s %2d %s:%s:%s %s GMT", meses[std::stoi(g.substr(4, 2)) - 1], std::stoi(g.substr(6, 2)),
                  g.substr(8, 2).c_str(), g.substr(10, 2).c_str(), g.substr(12, 2).c_str(), g.substr(0, 4).c_str());
    return b;
}

}  // namespace orv::tspk::test
