#pragma once
// The single-instance hand-over on the wire, as carried over the local socket.
// It keeps the Windows hand-over's content: a copy-data message whose data are
// the command-line arguments, each followed by one NUL, then one more NUL,
// tagged with the sender's identifier; the receiver answers 1 (accepted) or 0.
//
// Every message is a 12-byte header followed by the data:
//   uint32 little-endian  message: kMensagemCopiaDados or kMensagemRestaurar
//   int32  little-endian  identifier of the sender (getIdentificador)
//   uint32 little-endian  size of the data in bytes (0 for the restore request)
// and every answer is one int32 little-endian.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::desktop {

// WM_COPYDATA's number, kept as the hand-over's message number.
inline constexpr std::uint32_t kMensagemCopiaDados = 74;
// The restore request (a registered window message on Windows).
inline constexpr std::uint32_t kMensagemRestaurar = 0xC0DE;
inline constexpr std::size_t kTamanhoCabecalho = 12;
// Larger than any command line Linux accepts (ARG_MAX is 2 MiB, but a single
// argument is limited to 128 KiB and the program takes a handful); a larger
// frame is refused before a byte of its data is buffered.
inline constexpr std::uint32_t kTamanhoMaximoDados = 1u << 20;

struct CabecalhoQuadro {
    std::uint32_t mensagem = 0;
    std::int32_t identificador = 0;
    std::uint32_t tamanho = 0;
};

// The data block: each argument followed by NUL, then one more NUL.
std::string montarDados(const std::vector<std::string>& argumentos);
std::string montarQuadro(std::uint32_t mensagem, std::int32_t identificador, const std::string& dados);
CabecalhoQuadro lerCabecalho(const unsigned char* bytes);  // kTamanhoCabecalho bytes
std::string montarResposta(std::int32_t resposta);
std::int32_t lerResposta(const unsigned char* bytes);  // 4 bytes

// The arguments in a data block, walked as the receiver always has: an empty
// argument ends the walk. Never reads past `tamanho`: a block whose walk is not
// ended by a NUL within it (a foreign sender) gives nullopt and is dropped.
std::optional<std::vector<std::string>> lerArgumentos(const char* dados, std::size_t tamanho);

}  // namespace orv::desktop
