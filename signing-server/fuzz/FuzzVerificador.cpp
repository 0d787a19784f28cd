// Fuzz target over what the verifier reads from outside: the first byte picks
// the entry point, the rest is the input.
//   0  a signature file (DER, BER or text), verified attached
//   1  a memory block in hexadecimal, verified attached
//   2  the same bytes, verified detached against a fixed document
//   3  a time-stamp token, as found in a signer
//   4  TSTInfo bytes, walked alone
// Every state location points into a private folder made at start-up, so
// the certificates a verification stores never reach the user's stores.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "certificate-library/Codificacao.h"
#include "signing-server/engine/CarimboTempo.h"
#include "signing-server/engine/InfoCarimbo.h"
#include "signing-server/engine/Verifier.h"

namespace {
std::string pasta;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char modelo[] = "/tmp/fuzz-verificador-XXXXXX";
    if (!mkdtemp(modelo)) abort();
    pasta = modelo;
    setenv("ORVSIGNER_USER_DIR", (pasta + "/user").c_str(), 1);
    setenv("ORVSIGNER_MACHINE_DIR", (pasta + "/machine").c_str(), 1);
    setenv("ORVSIGNER_CONFIG_DIR", (pasta + "/config").c_str(), 1);
    setenv("TMPDIR", pasta.c_str(), 1);
    std::ofstream(pasta + "/documento.txt") << "documento\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 1 || tamanho > (1u << 20)) return 0;
    const std::uint8_t modo = dados[0] % 5;
    const std::span<const std::uint8_t> resto(dados + 1, tamanho - 1);
    orv::signing::Verifier v;
    v.setAbridorDocumento([](const std::filesystem::path&) { return false; });
    switch (modo) {
        case 0: {
            const std::string caminho = pasta + "/assinatura.p7s";
            {
                std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
                f.write(reinterpret_cast<const char*>(resto.data()), static_cast<std::streamsize>(resto.size()));
            }
            v.verifiqueAssinaturaArquivo(caminho, "", 0);
            v.isArquivoAssinadoDetached(caminho);
            break;
        }
        case 1:
            v.verifiqueAssinaturaMem(orv::certlib::binarioParaHex(resto), "", 0);
            break;
        case 2:
            v.verifiqueAssinaturaMem(orv::certlib::binarioParaHex(resto), "documento\n", 1);
            break;
        case 3: {
            orv::signing::CarimboTempo t(resto.data(), static_cast<std::uint32_t>(resto.size()));
            (void)t.getStatus();
            break;
        }
        case 4: {
            orv::signing::InfoCarimbo i(resto.data(), static_cast<std::int32_t>(resto.size()));
            (void)i.getImprint();
            (void)i.getNumeroSerial();
            break;
        }
    }
    return 0;
}
