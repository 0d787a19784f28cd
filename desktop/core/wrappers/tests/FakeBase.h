#pragma once
// The recording part of the generated COM fakes (gerar_fakes.py): every call
// is written to the shared Roteiro as `objeto.metodo(arguments)`, and out
// parameters come from the object's Respostas, looked up first as
// "metodo#i" (i: the call's first integer argument) and then as "metodo".
// Unscripted numbers are 0, texts empty, objects null. A name (or
// "metodo#i") in `falhas` makes the call answer E_FAIL.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace orv::desktop::testes {

struct Roteiro {
    std::vector<std::string> chamadas;
    // How many recorded calls start with `prefixo`.
    int contar(const std::string& prefixo) const {
        int n = 0;
        for (const std::string& c : chamadas)
            if (c.rfind(prefixo, 0) == 0) ++n;
        return n;
    }
    bool houve(const std::string& chamada) const {
        for (const std::string& c : chamadas)
            if (c == chamada) return true;
        return false;
    }
};

struct Respostas {
    std::map<std::string, std::int32_t> numeros;
    std::map<std::string, std::string> textos;
    std::map<std::string, orv::com::ComPtr<orv::com::IUnknown>> objetos;
    std::set<std::string> falhas;
};

class FakeBase {
public:
    FakeBase(std::shared_ptr<Roteiro> roteiro, std::shared_ptr<Respostas> respostas, std::string nome)
        : roteiro_(std::move(roteiro)), respostas_(std::move(respostas)), nome_(std::move(nome)) {}
    virtual ~FakeBase() = default;

    std::shared_ptr<Roteiro> roteiro_;
    std::shared_ptr<Respostas> respostas_;
    std::string nome_;
};

class Chamada {
public:
    Chamada(FakeBase& f, const char* metodo) : f_(f), metodo_(metodo) {}
    ~Chamada() { f_.roteiro_->chamadas.push_back(f_.nome_ + "." + metodo_ + "(" + args_ + ")"); }

    void argumento(long long v) {
        separar();
        args_ += std::to_string(v);
        if (!indice_) indice_ = v;
    }
    void texto(orv::com::BSTR b) {
        separar();
        args_ += '"' + orv::com::utf8FromBstr(b) + '"';
    }
    void objeto(bool presente) {
        separar();
        args_ += presente ? "obj" : "null";
    }

    orv::com::HRESULT falha() const {
        const auto& f = f_.respostas_->falhas;
        if (f.count(metodo_) || (indice_ && f.count(metodo_ + "#" + std::to_string(*indice_)))) return orv::com::E_FAIL;
        return orv::com::S_OK;
    }

    void saidaNumero(std::int32_t* p, const char* sufixo) {
        if (!p) return;
        *p = procurar(f_.respostas_->numeros, sufixo).value_or(0);
    }
    void saidaTexto(orv::com::BSTR* p, const char* sufixo) {
        if (!p) return;
        orv::com::SysFreeString(*p);
        *p = orv::com::bstrFromUtf8(procurar(f_.respostas_->textos, sufixo).value_or(std::string()));
    }
    template <class I>
    void saidaObjeto(I** p, const char* sufixo) {
        if (!p) return;
        *p = nullptr;
        const auto o = procurar(f_.respostas_->objetos, sufixo);
        if (o && *o) (*o)->QueryInterface(I::kIid, reinterpret_cast<void**>(p));
    }

private:
    void separar() {
        if (!args_.empty()) args_ += ", ";
    }
    template <class M>
    std::optional<typename M::mapped_type> procurar(const M& mapa, const char* sufixo) const {
        const std::string base = metodo_ + sufixo;
        if (indice_) {
            auto it = mapa.find(base + "#" + std::to_string(*indice_));
            if (it != mapa.end()) return it->second;
        }
        auto it = mapa.find(base);
        if (it != mapa.end()) return it->second;
        return std::nullopt;
    }

    FakeBase& f_;
    std::string metodo_;
    std::string args_;
    std::optional<long long> indice_;
};

}  // namespace orv::desktop::testes
