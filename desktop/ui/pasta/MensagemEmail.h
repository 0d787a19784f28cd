#pragma once
// The "Send to / Mail recipient" message: an unsent e-mail (RFC 5322 with
// MIME) carrying the selected files as base64 attachments, a body line per
// file, "X-Unsent: 1" so that mail programs open it as a draft, written into
// the user's private temporary folder and handed to the mail program.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::desktop::ui {

struct MensagemEmail {
    QString assunto;
    QString nomePara = QStringLiteral("PARA");
    QString enderecoPara = QStringLiteral("destinatario");
    QString nomeCc = QStringLiteral("CC");
    // A placeholder under a domain that can never be delivered to (RFC 2606).
    QString enderecoCc = QStringLiteral("cc@exemplo.invalid");
    QStringList anexos;  // full paths of existing files, in selection order
    QDateTime data;
    QString limite;      // the multipart boundary; made from random bytes when empty
};

// The whole message, CR LF line ends. Throws std::runtime_error when an
// attachment cannot be read.
QByteArray montarMensagemEmail(const MensagemEmail& mensagem);

// Starts a program with an argument vector (never a shell); false when it
// could not be started. Tests record the call instead.
using LancadorPrograma = std::function<bool(const std::vector<std::string>& argv)>;
// Opens a file with the desktop's handler; false when refused.
using AbridorArquivo = std::function<bool(const std::string& caminho)>;

struct EntregaEmail {
    LancadorPrograma lancar;   // default: orv::os::Process::start
    AbridorArquivo abrir;      // default: orv::os::openDocument
    // Where xdg-email is, or nothing (default: looked up in PATH).
    std::function<std::optional<std::string>()> localizarXdgEmail;
};

// Writes the message for `arquivos` (those that are existing files; nothing
// when none is) as <private temporary folder>/<last file's name>.eml, mode
// 0600, and hands it to the mail program: xdg-email with the same subject,
// recipients, body and attachments when present, else the .eml opened as a
// file. Gives the .eml path, or nothing when no message was written; when
// `entregue` is given it tells whether a program took the message (false:
// neither xdg-email nor the file's opener started). Never raises.
std::optional<QString> enviarPorEmail(const QStringList& arquivos, const QString& assunto, const EntregaEmail& entrega,
                                      bool* entregue = nullptr);

}  // namespace orv::desktop::ui
