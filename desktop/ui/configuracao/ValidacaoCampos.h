#pragma once
// The checks every settings window applies to what the user typed, each
// giving the message to show or nothing when the value is acceptable.
// Limits: a port is a TCP port (1-65535); a name fits a list row; a host,
// user or password fits a URL part; a folder fits what the start-up reads
// back (200 characters) and must be a folder this user can write to.

#include <QString>

#include <optional>

namespace orv::desktop::ui::cfg {

inline constexpr int kMaxNome = 100;
inline constexpr int kMaxHost = 255;
inline constexpr int kMaxUsuario = 255;
inline constexpr int kMaxSenha = 255;
inline constexpr int kMaxPasta = 200;

// An empty text is the caller's own check (each window has its message).
std::optional<QString> validarPorta(const QString& texto);
std::optional<QString> validarComprimento(const QString& valor, const QString& rotulo, int maximo);
std::optional<QString> validarPasta(const QString& pasta);

}  // namespace orv::desktop::ui::cfg
