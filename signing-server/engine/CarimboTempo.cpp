#include "signing-server/engine/CarimboTempo.h"

#include <exception>

#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TimeStampAuthority.h"
#include "platform/os/FileTime.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/CodigosVerificacao.h"

namespace orv::signing {

namespace {

// Added only when absent, as a signer's certificate is: a read finds it
// without the exclusive lock and the synced rewrite that every verification
// on every thread and process would otherwise queue behind.
void guardarNoAddressBook(const orv::crypt::CertificateContext& certificado) {
    try {
        orv::crypt::StoreOpenOptions leitura;
        leitura.readOnly = true;
        leitura.openExisting = true;
        const auto store =
            orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "AddressBook", leitura);
        if (store.findBySha1(certificado.sha1())) return;
    } catch (...) {
        // not there yet (or not readable): try to add it
    }
    try {
        auto store = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "AddressBook");
        store.add(certificado, orv::crypt::AddDisposition::New);
    } catch (...) {
        // already added meanwhile, or a store that cannot be opened or
        // written: passed over silently
    }
}

}  // namespace

CarimboTempo::CarimboTempo(const std::uint8_t* token, std::uint32_t tamanho) {
    if (!token || tamanho == 0) return;
    try {
        token_.assign(token, token + tamanho);
        status_ = verificarToken();
    } catch (...) {
        status_ = status::ERRO_EXCECAO_CARIMBO;
    }
    if (status_ == 1) {
        if (formatarDatas() != 1) {
            dataUTC_.clear();
            dataCalculada_.clear();
        }
    } else {
        info_.reset();
    }
}

CarimboTempo::~CarimboTempo() = default;

int CarimboTempo::verificarToken() {
    try {
        std::optional<orv::cms::SignedDataMessage> mensagem;
        try {
            mensagem.emplace(orv::cms::SignedDataMessage::decode(orv::cms::ByteView(token_)));
        } catch (const orv::cms::CmsError&) {
            return status::ERRO_MENSAGEM;
        }
        // A token without certificates cannot name its authority.
        if (mensagem->certificateCount() == 0) return status::ERRO_MENSAGEM;

        std::vector<orv::crypt::CertificateContext> carregados;
        for (std::size_t k = 0; k < mensagem->certificateCount(); ++k) {
            if (!mensagem->isX509Certificate(k)) continue;
            try {
                carregados.push_back(orv::crypt::CertificateContext::fromDer(mensagem->certificate(k)));
            } catch (...) {
            }
        }

        // The authority is the token's signer, not whichever certificate comes first.
        orv::crypt::CertificateContext signatario;
        if (mensagem->signerCount() > 0) {
            if (auto idx = mensagem->findSignerCertificate(0)) {
                try {
                    signatario = orv::crypt::CertificateContext::fromDer(mensagem->certificate(*idx));
                } catch (...) {
                }
            }
        }
        if (signatario) {
            certificado_ = std::make_unique<orv::certlib::Certificate>(signatario);
            guardarNoAddressBook(signatario);
        }

        if (mensagem->signerCount() == 0) return status::ERRO_ASSINATURA_INVALIDA;
        const orv::cms::SignerVerification v = mensagem->verifySigner(0);
        if (!v.ok()) return status::ERRO_ASSINATURA_INVALIDA;

        orv::cms::Bytes conteudo;
        try {
            conteudo = mensagem->content();
        } catch (...) {
            return status::ERRO_CONTEUDO_CARIMBO;
        }
        if (conteudo.size() > static_cast<std::size_t>(INT32_MAX)) return status::ERRO_CONTEUDO_CARIMBO;
        info_ = std::make_unique<InfoCarimbo>(conteudo.data(), static_cast<std::int32_t>(conteudo.size()));
        const int walk = info_->getStatus();
        if (walk != 1) return walk;

        // The authority is judged at the generation time, never at another
        // moment: a time that cannot be read proves nothing.
        const auto geracao = orv::crypt::readGenerationTime(info_->getHora());
        if (!signatario || !geracao || !orv::crypt::isTrustedTimeStampAuthority(signatario, carregados, geracao))
            return status::ERRO_CARIMBADORA_NAO_CONFIAVEL;
        return 1;
    } catch (const std::exception&) {
        return status::ERRO_EXCECAO_CARIMBO;
    }
}

int CarimboTempo::formatarDatas() {
    try {
        dataUTC_.clear();
        dataCalculada_.clear();
        const auto utc = orv::crypt::readGenerationTime(info_ ? info_->getHora() : std::string());
        if (!utc) return 1;
        dataUTC_ = utc->toText();
        // The offset in force on the generation date, daylight saving included.
        try {
            dataCalculada_ = utc->utcToLocal().toText();
        } catch (const std::out_of_range&) {
            dataCalculada_ = "Invalid DateTime";
        }
        return 1;
    } catch (const std::exception&) {
        return status::ERRO_EXCECAO_DATAS;
    }
}

int CarimboTempo::verificarImprint(const std::string& esperado) {
    const std::string imprint = info_ ? info_->getImprint() : std::string();
    if (esperado == imprint) return 1;
    status_ = status::ERRO_HASH_DIFERENTE;
    return status::ERRO_HASH_DIFERENTE;
}

}  // namespace orv::signing
