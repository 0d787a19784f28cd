/*
 * Holds the CRL updater's eleven-row text table and two texts kept outside it, and serves rows by
 * number. textoLCR checks the row number, then lets TTextoLCR's indexer pick the language cell, so
 * only a bad row number can fail.
 */
#include "crl-updater/TextosLCR.h"

#include <stdexcept>

namespace orv::lcr {

namespace {

// Rows 10 and 11 hold the paused and running hints in every language (the
// pause item's words, "Stop" and "Parar", are row 9's).
constexpr TTextoLCR kTabela[kLinhasLCR] = {
    {{"Iniciando procedimento de atualização", "Starting updating process", "Iniciando el proceso de actualización"}},
    {{"Número de certs no Rep: ", "Number of certs in Rep: ", "Número de certs en Rep"}},
    {{"Verificando: ", "Verifiyng", "Verificando"}},
    {{"Estado atual: ", "Actual status", "Situación Actual"}},
    {{"Estado agora: ", "Status now: ", "Situación ahora"}},
    {{"Sem conexão com a internet", "No internet connection", "No hay conexión a Internet"}},
    {{"Fim da vericação", "End of verification", "Fin de la verificación"}},
    {{"Iniciar", "Start", "Iniciar"}},
    {{"Pausar", "Stop", "Parar"}},
    {{"Serviço parado...", "Service stopped...", "Servicio detenido..."}},
    {{"Atualizando LCRs...", "Updating CRLs...", "Actualizando LCRs..."}},
};

}  // namespace

// Read by language directly, without textoLCR: txtSairLCR[2] is "Exit", and txtSairLCR[0] falls
// back to "Sair".
const TTextoLCR txtSairLCR = {{"Sair", "Exit", "Salir"}};

const TTextoLCR txtPassagemInterrompidaLCR = {{"Procedimento de atualização interrompido",
                                               "Updating process interrupted",
                                               "Proceso de actualización interrumpido"}};

const char* textoLCR(int linha, int idioma) {
    // Rows count from 1: row 0 or row 12 throws before indexing, so kTabela is never read past its
    // ends; the language is not checked here.
    if (linha < 1 || linha > kLinhasLCR) throw std::out_of_range("no such row in the CRL updater's texts");
    // The language goes through TTextoLCR::operator[]: textoLCR(9, 3) gives "Parar", while
    // textoLCR(9, 0) falls back to "Pausar".
    return kTabela[linha - 1][idioma];
}

}  // namespace orv::lcr
