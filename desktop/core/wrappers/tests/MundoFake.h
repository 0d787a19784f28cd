#pragma once
// A world of recording fakes for the desktop's wrappers: certificates known
// by thumbprint (each a Respostas), the other server classes as single
// scripted objects, and a ContextoCom whose creator hands them out by CLSID
// exactly as the COM runtime would.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FakesGerados.h"
#include "desktop/core/wrappers/ContextoCom.h"
#include "signing-server/interfaces/OrvSignerComIds.h"
#include "timestamp-server/interfaces/OrvTSPKComIds.h"

namespace orv::desktop::testes {

// A Certificado whose `inicialize(thumbprint)` loads the world's answers for
// that thumbprint; an unknown thumbprint answers as a certificate that is not
// loaded (-202 and empty texts).
class FakeCertificadoLoja final : public FakeICertificadoBase<FakeCertificadoLoja> {
public:
    FakeCertificadoLoja(std::shared_ptr<Roteiro> r, std::shared_ptr<Respostas> resp, std::string nome,
                        std::map<std::string, std::shared_ptr<Respostas>>* loja)
        : FakeICertificadoBase(std::move(r), std::move(resp), std::move(nome)), loja_(loja) {}

    HRESULT inicialize(BSTR hash) override {
        const std::string h = orv::com::utf8FromBstr(hash);
        roteiro_->chamadas.push_back("novo.inicialize(\"" + h + "\")");
        nome_ = "cert:" + h;
        auto it = loja_->find(h);
        if (it != loja_->end()) {
            respostas_ = it->second;
        } else {
            respostas_ = std::make_shared<Respostas>();
            for (const char* m : {"status", "isAC", "verificarCadeiaCertificacao", "getCountCertificadosCadeia"})
                respostas_->numeros[m] = -202;
        }
        return S_OK;
    }

private:
    std::map<std::string, std::shared_ptr<Respostas>>* loja_;
};

struct MundoFake {
    std::shared_ptr<Roteiro> roteiro = std::make_shared<Roteiro>();
    std::map<std::string, std::shared_ptr<Respostas>> certificados;
    // Answers of the single objects of the other classes, made on each creation.
    std::shared_ptr<Respostas> verificador = std::make_shared<Respostas>();
    std::shared_ptr<Respostas> assinador = std::make_shared<Respostas>();
    std::shared_ptr<Respostas> repositorio = std::make_shared<Respostas>();
    std::shared_ptr<Respostas> tspk = std::make_shared<Respostas>();
    std::shared_ptr<Respostas> crl = std::make_shared<Respostas>();
    // Classes whose creation fails with this HRESULT.
    std::map<orv::com::Guid, orv::com::HRESULT> criacaoFalha;
    std::shared_ptr<const CatalogoRaizes> catalogo =
        std::make_shared<const CatalogoRaizes>(std::vector<std::string>{}, std::string());

    // The answers of the certificate with this thumbprint (made on first use).
    Respostas& cert(const std::string& hash) {
        auto& r = certificados[hash];
        if (!r) {
            r = std::make_shared<Respostas>();
            r->textos["getIdCertificado"] = hash;
            r->numeros["status"] = 1;
        }
        return *r;
    }

    // A Certificado object over the answers of `hash`, as a server hands one out.
    orv::com::ComPtr<orv::com::IUnknown> objetoCert(const std::string& hash) {
        orv::com::ComPtr<ICertificado> c;
        cert(hash);
        FakeCertificadoLoja::create(c, roteiro, certificados[hash], "cert:" + hash, &certificados);
        return orv::com::ComPtr<orv::com::IUnknown>(c.get());
    }
    std::shared_ptr<const ContextoCom> contexto() {
        auto criador = [this](const orv::com::Guid& clsid, const orv::com::Guid& iid, void** saida) -> orv::com::HRESULT {
            *saida = nullptr;
            if (auto f = criacaoFalha.find(clsid); f != criacaoFalha.end()) return f->second;
            orv::com::ComPtr<orv::com::IUnknown> o;
            if (clsid == orv::signing::CLSID_Certificado) {
                orv::com::ComPtr<ICertificado> c;
                FakeCertificadoLoja::create(c, roteiro, std::make_shared<Respostas>(), "cert:?", &certificados);
                o = orv::com::ComPtr<orv::com::IUnknown>(c.get());
            } else if (clsid == orv::signing::CLSID_Verificador) {
                o = criar<FakeIVerificador, IVerificador>(verificador, "verificador");
            } else if (clsid == orv::signing::CLSID_Assinador) {
                o = criar<FakeIAssinador, IAssinador>(assinador, "assinador");
            } else if (clsid == orv::signing::CLSID_Repositorio) {
                o = criar<FakeIRepositorio, IRepositorio>(repositorio, "repositorio");
            } else if (clsid == orv::signing::CLSID_CRL) {
                o = criar<FakeICRL, ICRL>(crl, "crl");
            } else if (clsid == orv::tspk::CLSID_TSPK) {
                o = criar<FakeITSPK, ITSPK>(tspk, "tspk");
            } else {
                return orv::com::REGDB_E_CLASSNOTREG;
            }
            return o->QueryInterface(iid, saida);
        };
        return std::make_shared<const ContextoCom>(ContextoCom{criador, catalogo});
    }

    template <class F, class I>
    orv::com::ComPtr<orv::com::IUnknown> criar(std::shared_ptr<Respostas> r, const std::string& nome) {
        orv::com::ComPtr<I> p;
        F::create(p, roteiro, std::move(r), nome);
        return orv::com::ComPtr<orv::com::IUnknown>(p.get());
    }
};

}  // namespace orv::desktop::testes
