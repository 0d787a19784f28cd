/*
 * All four overrides funnel through proxima, so a single queue of list answers serves every kind
 * of call in the order the calls are made. The single-path choosers (open one file, save, pick a
 * folder) keep only the first entry of their answer.
 */
#pragma once
// Test helper: file and folder choosers answered from a script; each call is
// recorded. An unscripted call answers "cancelled".

#include <deque>
#include <vector>

#include "platform/ui/DialogosArquivo.h"

namespace orv::ui::testing {

class DialogosArquivoRoteirizados final : public DialogosArquivo {
public:
    std::deque<std::optional<QStringList>> respostas;  // one per call
    std::vector<PedidoArquivo> pedidos;

    std::optional<QString> abrirArquivo(QWidget*, const PedidoArquivo& p) override { return primeiro(p); }
    std::optional<QStringList> abrirArquivos(QWidget*, const PedidoArquivo& p) override { return proxima(p); }
    std::optional<QString> salvarArquivo(QWidget*, const PedidoArquivo& p) override { return primeiro(p); }
    std::optional<QString> escolherPasta(QWidget*, const PedidoArquivo& p) override { return primeiro(p); }

private:
    std::optional<QStringList> proxima(const PedidoArquivo& p) {
        // The request is recorded before the queue is checked, so pedidos holds every call,
        // including unscripted ones.
        pedidos.push_back(p);
        if (respostas.empty()) return std::nullopt;
        std::optional<QStringList> r;
        r.swap(respostas.front());
        respostas.pop_front();
        return r;
    }
    std::optional<QString> primeiro(const PedidoArquivo& p) {
        auto r = proxima(p);
        // An empty list also counts as cancelled for single-path calls; the answer is consumed
        // either way.
        if (!r || r->isEmpty()) return std::nullopt;
        return r->first();
    }
};

}  // namespace orv::ui::testing
