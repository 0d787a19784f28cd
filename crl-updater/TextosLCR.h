#pragma once
// The CRL updater's own text table: eleven rows of three strings
// ([1] Portuguese, [2] English, [3] Spanish), the same shape as OrvSigner's
// translated texts but kept apart, since the updater ships on its own.
// Row numbers are the ones the log and the tray menu are described by.
//
// Some cells are not whole sentences ("Número de certs en Rep" has no
// colon, "Verifiyng" is misspelt): they are the program's own texts and
// stay as they are, because log readers match them.

#include <cstddef>

namespace orv::lcr {

struct TTextoLCR {
    const char* celula[3];  // UTF-8

    // A language outside 1 to 3 reads as Portuguese: the table is never read
    // outside its cells (a stored value or a start that failed early).
    constexpr const char* operator[](int idioma) const {
        return (idioma >= 1 && idioma <= 3) ? celula[idioma - 1] : celula[0];
    }
};

enum LinhaLCR : int {
    lcrIniciando = 1,      // log, start of a pass
    lcrNumeroCerts = 2,    // log, followed by the count
    lcrVerificando = 3,    // log, followed by the certificate's CN
    lcrEstadoAtual = 4,    // written by no step
    lcrEstadoAgora = 5,    // log, followed by the download result
    lcrSemConexao = 6,     // log and tray hint
    lcrFimVerificacao = 7, // log, end of a pass
    lcrIniciar = 8,        // menu item while paused
    lcrPausar = 9,         // menu item while running
    lcrServicoParado = 10, // tray hint while paused
    lcrAtualizando = 11,   // tray hint while running
};

inline constexpr int kLinhasLCR = 11;

// Row `linha` (1 to 11) in `idioma`. A row outside the table throws
// std::out_of_range: rows are constants of the program.
const char* textoLCR(int linha, int idioma);

// The exit item of the tray menu, which the row table does not hold.
extern const TTextoLCR txtSairLCR;

// The log line of a pass given up before its end (the program ended during
// it), written before row 7.
extern const TTextoLCR txtPassagemInterrompidaLCR;

}  // namespace orv::lcr
