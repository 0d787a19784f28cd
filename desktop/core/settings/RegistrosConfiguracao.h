#pragma once
// The plain value records of the settings, copied on read.

#include <cstdint>
#include <string>

namespace orv::configuracao {

// One time-stamp server of the list (sections TSPK1..TSPK20) or the
// pre-selected server ([ServidorTSPK]).
struct TServidorProtocolacao {
    std::string Name;
    std::string HostName;
    std::int32_t PortNumber = 0;
    bool checked = false;  // ticked in the list: "0" in the file
    bool operator==(const TServidorProtocolacao&) const = default;
};

// [ConfigProxy]. `Senha` is the proxy password as typed: never log or show it.
struct TConfigProxy {
    bool AtivarProxy = false;
    std::string URLProxy;
    std::int32_t Porta = 0;
    std::string Usuario;
    std::string Senha;
};

// Where signature files go: 0 beside the document, 1 in `Diretorio`.
struct TConfigDiretorioDocumento {
    std::uint8_t Modo = 0;
    std::string Diretorio;
};

// [VerificacaoCertificado]: options of the ICP-Brasil checker.
struct TConfigVerificacaoCertificado {
    std::int32_t CPFeCNPJ = 0;
    std::int32_t CaracteresEspeciaisAssunto = 0;
};

}  // namespace orv::configuracao
