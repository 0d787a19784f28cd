/*
 * Turns an exception caught by a signing operation into the status that operation reports.
 * statusDaExcecao rethrows the exception to sort it by kind, and buscar scans
 * TABELA_ERROS_ASSINATURA for that kind, first among the failing step's rows and then among the
 * rows that hold at any step.
 */
#include "signing-server/engine/TabelaErrosAssinatura.h"

#include <new>
#include <stdexcept>

#include "signing-server/engine/FalhaAssinatura.h"

namespace orv::signing {

namespace {

int buscar(EtapaAssinatura etapa, OrigemErro origem, int subcodigo) {
    // The step's own rows are tried before the Qualquer rows, so a step-specific row wins. For
    // example, a CryptError BadPassphrase at ObterChave finds its ObterChave row and gives
    // ERRO_PIN_INCORRETO before any general row is read.
    for (const EtapaAssinatura candidata : {etapa, EtapaAssinatura::Qualquer}) {
        for (const LinhaErroAssinatura& linha : TABELA_ERROS_ASSINATURA) {
            if (linha.etapa != candidata || linha.origem != origem) continue;
            if (linha.subcodigo == detail::kQualquer || linha.subcodigo == subcodigo) return linha.status;
        }
    }
    // Kinds without a row of their own fall back to "any other exception".
    if (origem != OrigemErro::Outra) return buscar(etapa, OrigemErro::Outra, detail::kQualquer);
    // Reached only when even the Outra lookup finds no row, so an unmatched failure still gives an
    // error code and never success.
    return status::ERRO_MENSAGEM;
}

}  // namespace

int statusDaExcecao(std::exception_ptr erro, EtapaAssinatura etapa) noexcept {
    try {
        // An empty exception_ptr is reported as a failure, not as success.
        if (erro) std::rethrow_exception(erro);
        return status::ERRO_MENSAGEM;
    } catch (const FalhaAssinatura& e) {
        return e.codigo();
    } catch (const orv::crypt::CryptError& e) {
        return buscar(etapa, OrigemErro::Crypt, static_cast<int>(e.code()));
    } catch (const orv::cms::CmsError& e) {
        return buscar(etapa, OrigemErro::Cms, static_cast<int>(e.code()));
    } catch (const std::bad_alloc&) {
        return buscar(etapa, OrigemErro::SemMemoria, detail::kQualquer);
    } catch (const std::length_error&) {
        return buscar(etapa, OrigemErro::Tamanho, detail::kQualquer);
    } catch (...) {
        return buscar(etapa, OrigemErro::Outra, detail::kQualquer);
    }
}

}  // namespace orv::signing
