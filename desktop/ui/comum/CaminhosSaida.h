#pragma once
// Where the signing and stamping runs put what they write: the output name
// of each kind of run, the folder the user chose joined with one separator,
// the private folder of an intermediate signature, and the replacement of an
// output by a finished intermediate file that never leaves half a file.

#include <QString>

#include <filesystem>
#include <functional>

#include "platform/os/AtomicFile.h"

namespace orv::desktop::ui {

// The configured output folder: `ativa` says that signatures go there
// instead of beside the document; an empty folder reads as the default one
// under the user's home.
struct PastaSaida {
    bool ativa = false;
    QString pasta;

    // The folder in use (the default one when none was given); empty when
    // the option is off.
    QString efetiva() const;
};

// `pasta` and `nome` with exactly one '/' between them.
QString juntarPasta(const QString& pasta, const QString& nome);

// True when the path ends with ".p7s" exactly (lower case): co-signing and
// stamping take only these; "a.P7S" is signed again as a document.
bool isAssinaturaP7s(const QString& caminho);

// Signing a document: <document>.p7s beside it, or <folder>/<name>.p7s.
QString saidaAssinatura(const QString& documento, const PastaSaida& pasta);
// Co-signing a .p7s: empty (the server rewrites the input), or <folder>/<name>.
QString saidaCoAssinatura(const QString& assinatura, const PastaSaida& pasta);
// Sign-then-stamp: <document>.p7s or the .p7s itself, or the same names in
// the folder.
QString saidaAssinarECarimbar(const QString& caminho, const PastaSaida& pasta);

// A new folder only this user can open (0700), under the process's private
// temporary folder; each intermediate file gets its own, so that two runs or
// two files of one run never share a name. Throws std::system_error.
std::filesystem::path novaPastaPrivada();

// Makes the default output folder when it is the one in use and is missing.
// False when it cannot be made.
bool prepararPastaSaida(const PastaSaida& pasta);

// Puts a copy of `origem` at `destino` in one step: the bytes go to a new
// file beside `destino`, are flushed to the disk (fsync), and that file then
// replaces `destino` by a rename, so a failure or a crash leaves any earlier
// `destino` whole. The result says whether and where it failed.
// `recusar` is asked about the file `destino` leads to (links followed), as
// it is just before the bytes are written and again just before the rename:
// true leaves every file as it was (ReplaceStep::TargetIsInput).
orv::os::ReplaceResult substituirPorCopia(const QString& origem, const QString& destino,
                                          std::function<bool(const orv::os::FileIdentity&)> recusar = {});

// Removes an intermediate file and its private folder (errors ignored: it is
// the user's own temporary folder).
void removerIntermediario(const QString& arquivo);

}  // namespace orv::desktop::ui
