#pragma once
// The help menu's two root-certificate installations: the maker's bundle
// "certificados.cer" and the ICP-Brasil bundle "certificadosICPBrasil.cer",
// both from the program folder into the current user's ROOT store. Each root
// goes through the store's ROOT confirmation like any other (the user says
// yes or no to each).
//
// The operations compose the message to show and leave showing it to the
// menu handler (a failed call into the server raises to that handler).

#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/core/startup/RepositorioRaiz.h"

namespace orv::inicio {

inline constexpr std::string_view kArquivoRaizOrv = "certificados.cer";
inline constexpr std::string_view kArquivoRaizICPBrasil = "certificadosICPBrasil.cer";
// "Autoridade Certificadora Raiz Brasileira", the first ICP-Brasil root.
inline constexpr std::string_view kThumbprintRaizICPBrasil = "8efdcabc93e61e925d4d1ded181a4320a467a139";

enum class ResultadoInstalacao {
    Concluida,          // the store took the bundle and the expected root loads
    ArquivoInexistente, // the bundle is not in the program folder; nothing added
    NaoDistribuido,     // the maker's root: none ships with this suite, and no file was placed; nothing added
    Recusada,           // the store refused the bundle (or the user refused a root); nothing was added
    Parcial,            // some roots went in, at least one was refused (the message says how many went in)
    NaoCarregada,       // the expected root could not be loaded afterwards
};

struct InstalacaoRaiz {
    ResultadoInstalacao resultado;
    std::string mensagem;  // the text to show
    int tipoMensagem;      // message box type: 2 information, 1 error
};

// `pastaPrograma` defaults to the program folder.
InstalacaoRaiz instalarCertificadoRaiz(RepositorioRaiz& repositorio, const std::filesystem::path& pastaPrograma);
InstalacaoRaiz instalarCertificadoRaizICPBrasil(RepositorioRaiz& repositorio,
                                                const std::filesystem::path& pastaPrograma);
InstalacaoRaiz instalarCertificadoRaiz(RepositorioRaiz& repositorio);
InstalacaoRaiz instalarCertificadoRaizICPBrasil(RepositorioRaiz& repositorio);

}  // namespace orv::inicio
