#pragma once
// The message box every window and command calls: a text, a dialog type and
// a set of buttons in, the modal result of the button pressed out. The
// program's one is TbsSkinMessage; tests script the answers with
// testing/CaixaMensagemRoteirizada.h.

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace orv::ui {

// Dialog types, numbered as callers pass them.
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons in the skin pack's order (the order they appear in the box).
enum TMsgDlgBtn : int { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// Modal results.
enum ResultadoModal : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// A set of buttons: TMsgDlgButtons{mbYes, mbNo}.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> botoes) {
        for (TMsgDlgBtn b : botoes) bits_ |= bit(b);
    }
    constexpr bool contem(TMsgDlgBtn b) const { return (bits_ & bit(b)) != 0; }
    constexpr TMsgDlgButtons com(TMsgDlgBtn b) const {
        TMsgDlgButtons r = *this;
        r.bits_ |= bit(b);
        return r;
    }
    constexpr bool vazio() const { return bits_ == 0; }
    constexpr int quantidade() const {
        int n = 0;
        for (std::uint32_t v = bits_; v; v &= v - 1) ++n;
        return n;
    }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    static constexpr std::uint32_t bit(TMsgDlgBtn b) { return std::uint32_t{1} << static_cast<int>(b); }
    std::uint32_t bits_ = 0;
};

class CaixaMensagem {
public:
    virtual ~CaixaMensagem() = default;
    virtual int MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes) = 0;
};

}  // namespace orv::ui
