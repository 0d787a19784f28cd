#pragma once
// Test helper: a message box that shows nothing, answers from a script and
// records every call (text, type, buttons) for the test to check.

#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/ui/CaixaMensagem.h"

namespace orv::ui::testing {

struct ChamadaMensagem {
    QString mensagem;
    TMsgDlgType tipo;
    TMsgDlgButtons botoes;
};

class CaixaMensagemRoteirizada final : public CaixaMensagem {
public:
    // The next calls answer these results, in order; once they run out every
    // call answers `padrao`... unless it is mrNone, which makes an unexpected
    // message box a failure (std::logic_error).
    void responder(std::initializer_list<int> respostas) { respostas_.insert(respostas_.end(), respostas); }
    int padrao = mrNone;

    int MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes) override {
        chamadas.push_back({mensagem, tipo, botoes});
        if (!respostas_.empty()) {
            const int r = respostas_.front();
            respostas_.pop_front();
            return r;
        }
        if (padrao == mrNone) throw std::logic_error("unexpected message box: " + mensagem.toStdString());
        return padrao;
    }

    std::vector<ChamadaMensagem> chamadas;

private:
    std::deque<int> respostas_;
};

}  // namespace orv::ui::testing
