#pragma once
// Test helper: the "open with" chooser answered from a script; each request
// is recorded. An unscripted call answers "cancelled".

#include <deque>
#include <vector>

#include "platform/ui/EscolhaPrograma.h"

namespace orv::ui::testing {

class EscolhaProgramaRoteirizada final : public EscolhaPrograma {
public:
    std::deque<std::optional<ProgramaEscolhido>> respostas;
    std::vector<PedidoEscolhaPrograma> pedidos;

    std::optional<ProgramaEscolhido> escolher(QWidget*, const PedidoEscolhaPrograma& pedido) override {
        pedidos.push_back(pedido);
        if (respostas.empty()) return std::nullopt;
        auto r = respostas.front();
        respostas.pop_front();
        return r;
    }
};

}  // namespace orv::ui::testing
