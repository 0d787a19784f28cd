#pragma once
// The certificate and CRL windows as the process's viewers (platform/crypt
// Viewers.h): when a server is asked to show a certificate (mostrarCertificado)
// or a CRL (visualizarLCR), the host program's window opens, modal through the
// modal runner, over the active window. Reads the DER into the windows' texts
// here (names, dates, extensions, the path the chain engine builds), so the
// windows themselves do no cryptography.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/DadosVisualizacao.h"

namespace orv::ui {

// Throws std::exception for bytes that are not a certificate / a CRL.
DadosCertificadoVisualizacao lerCertificadoVisualizacao(const std::vector<std::uint8_t>& der,
                                                       const TextosVisualizacao& textos);
DadosLCRVisualizacao lerLCRVisualizacao(const std::vector<std::uint8_t>& der);

// Installs both viewers; `textos` is asked each time a window opens (the
// captions follow the language in force). Main thread only.
void instalarVisualizadores(std::function<TextosVisualizacao()> textos);
void removerVisualizadores();

}  // namespace orv::ui
