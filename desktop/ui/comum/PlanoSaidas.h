#pragma once
// The outputs of one run, worked out once before any question. Each document
// of the run is identified once (device and inode), and each output is
// looked at once: an output that would replace a document of the run, or
// the file an earlier output of the same run lands on (the same path once
// links are followed, a hard link, two folders that are one), is refused
// before anything is asked or written. Of outputs that land on one file, the
// first in the run's order is written; each later one is refused and names
// it.
//
// The check runs again just before each write (a file swapped or linked
// during the run is still caught), at the cost of one look at the output,
// whatever the size of the run.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/ui/comum/CaminhosSaida.h"
#include "desktop/ui/comum/Janelas.h"
#include "platform/os/AtomicFile.h"

namespace orv::desktop::ui {

enum class DestinoSaida {
    Livre,                // the output may be written
    SobreOProprio,        // it is the document itself, by another name, a link or a hard link
    SobreOutroDocumento,  // it is another document of the run
    SobreOutraSaida,      // an earlier file of the run writes that same file
};

// The final file of `arquivo` for `operacao`: a signature beside the
// document (or in the output folder); a co-signature or a stamp replaces the
// .p7s itself (or goes into the output folder under its name). Stamping
// works on the file given, wherever the outputs of signing go.
QString saidaFinal(OperacaoArquivo operacao, const QString& arquivo, const PastaSaida& pasta);

class PlanoSaidas {
public:
    PlanoSaidas(OperacaoArquivo operacao, const QStringList& arquivos, const PastaSaida& pasta);

    int tamanho() const { return static_cast<int>(arquivos_.size()); }
    const QString& saida(int i) const { return arquivos_[i].saida; }
    DestinoSaida destino(int i) const { return arquivos_[i].destino; }
    // For SobreOutraSaida: the file of the run whose output this one's
    // would replace (-1 otherwise).
    int anterior(int i) const { return arquivos_[i].anterior; }

    // Just before the output of file `i` replaces `alvo` (the file its name
    // leads to now): Livre, or why it must not. Refusing records the reason
    // (destino, anterior).
    DestinoSaida conferir(int i, const orv::os::FileIdentity& alvo);
    // The output of file `i` was written: no later output may replace it.
    void gravada(int i);

private:
    struct Arquivo {
        QString saida;
        // The document itself, when it exists.
        std::optional<orv::os::FileIdentity> proprio;
        // A co-signature or a stamp rewrites its own .p7s, as asked.
        bool noLugar = false;
        DestinoSaida destino = DestinoSaida::Livre;
        int anterior = -1;
    };

    DestinoSaida sobreDocumento(int i, const orv::os::FileIdentity& alvo) const;

    std::vector<Arquivo> arquivos_;
    // Every document of the run, and the first file of the run it is.
    std::unordered_map<orv::os::FileIdentity, int, orv::os::FileIdentityHash> documentos_;
    // Where each output lands, and the file of the run that writes there.
    std::unordered_map<std::string, int> destinos_;
    // The outputs written so far, and the file each was written for.
    std::unordered_map<orv::os::FileIdentity, int, orv::os::FileIdentityHash> gravadas_;
};

}  // namespace orv::desktop::ui
