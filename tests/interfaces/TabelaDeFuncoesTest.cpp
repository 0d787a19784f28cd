// The function tables of the servers' interfaces: every method sits in the
// slot that compiled clients and scripts rely on (7 onwards, after IUnknown and
// IDispatch), in the order the late-bound description lists it. One table
// per interface, in slot order; a declaration moved, added or dropped shows
// here whatever the headers are built from.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICarimbo.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"
#include "signing-server/interfaces/IVerificador.h"
#include "timestamp-server/interfaces/ICertificado.h"
#include "timestamp-server/interfaces/IRepositorio.h"

namespace {

// The slot a pointer to a virtual member reaches. Under the Itanium C++ ABI
// (gcc and clang on Linux) such a pointer holds 1 + the entry's byte offset
// in the function table.
template <class M>
std::size_t slotDe(M membro) {
    struct Representacao {
        std::uintptr_t ponteiro;
        std::ptrdiff_t ajuste;
    };
    static_assert(sizeof(M) == sizeof(Representacao));
    Representacao r;
    std::memcpy(&r, &membro, sizeof r);
    if ((r.ponteiro & 1) == 0 || r.ajuste != 0) return 0;  // not a virtual of this base
    return (r.ponteiro - 1) / sizeof(void*);
}

struct Slot {
    std::size_t slot;
    std::string nome;
};
#define ORV_SLOT(Interface, metodo) Slot { slotDe(&Interface::metodo), #metodo }

// OrvSignerCOM.ICertificado: slots 7-94.
std::vector<Slot> OrvSignerCOM_ICertificado() {
    return {
        ORV_SLOT(orv::signing::ICertificado, inicialize),
        ORV_SLOT(orv::signing::ICertificado, finalize),
        ORV_SLOT(orv::signing::ICertificado, getDataTermino),
        ORV_SLOT(orv::signing::ICertificado, mostrarCertificado),
        ORV_SLOT(orv::signing::ICertificado, getIdCertificado),
        ORV_SLOT(orv::signing::ICertificado, getAssunto),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoCN),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoO),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoOU),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoL),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoS),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoC),
        ORV_SLOT(orv::signing::ICertificado, getAssuntoE),
        ORV_SLOT(orv::signing::ICertificado, getEmissor),
        ORV_SLOT(orv::signing::ICertificado, getEmissorCN),
        ORV_SLOT(orv::signing::ICertificado, getEmissorO),
        ORV_SLOT(orv::signing::ICertificado, getEmissorOU),
        ORV_SLOT(orv::signing::ICertificado, getEmissorL),
        ORV_SLOT(orv::signing::ICertificado, getEmissorS),
        ORV_SLOT(orv::signing::ICertificado, getEmissorC),
        ORV_SLOT(orv::signing::ICertificado, getEmissorE),
        ORV_SLOT(orv::signing::ICertificado, getNumeroSerial),
        ORV_SLOT(orv::signing::ICertificado, getDataInicio),
        ORV_SLOT(orv::signing::ICertificado, existeExtensao),
        ORV_SLOT(orv::signing::ICertificado, existeFinalidade),
        ORV_SLOT(orv::signing::ICertificado, existeUsoChave),
        ORV_SLOT(orv::signing::ICertificado, baixarCRL),
        ORV_SLOT(orv::signing::ICertificado, existeCRL),
        ORV_SLOT(orv::signing::ICertificado, verificarCRL),
        ORV_SLOT(orv::signing::ICertificado, verificarValidade),
        ORV_SLOT(orv::signing::ICertificado, status),
        ORV_SLOT(orv::signing::ICertificado, getCountCRL),
        ORV_SLOT(orv::signing::ICertificado, getCountUsoChaves),
        ORV_SLOT(orv::signing::ICertificado, getCountFinalidades),
        ORV_SLOT(orv::signing::ICertificado, getCountExtensoes),
        ORV_SLOT(orv::signing::ICertificado, getEndCRL),
        ORV_SLOT(orv::signing::ICertificado, getUsoChaves),
        ORV_SLOT(orv::signing::ICertificado, getFinalidades),
        ORV_SLOT(orv::signing::ICertificado, getExtensaoValor),
        ORV_SLOT(orv::signing::ICertificado, getExtensaoOID),
        ORV_SLOT(orv::signing::ICertificado, getExtensaoCritica),
        ORV_SLOT(orv::signing::ICertificado, getCountCertificadosCadeia),
        ORV_SLOT(orv::signing::ICertificado, getStatusCadeiaCertificacao),
        ORV_SLOT(orv::signing::ICertificado, getErrorCadeiaCertificacao),
        ORV_SLOT(orv::signing::ICertificado, getHashCadeiaCertificacao),
        ORV_SLOT(orv::signing::ICertificado, verificarCadeiaCertificacao),
        ORV_SLOT(orv::signing::ICertificado, existeChavePrivada),
        ORV_SLOT(orv::signing::ICertificado, setSenhaProxy),
        ORV_SLOT(orv::signing::ICertificado, setLoginProxy),
        ORV_SLOT(orv::signing::ICertificado, getCPF),
        ORV_SLOT(orv::signing::ICertificado, getRG),
        ORV_SLOT(orv::signing::ICertificado, getDataNascimentoTitular),
        ORV_SLOT(orv::signing::ICertificado, getNIS),
        ORV_SLOT(orv::signing::ICertificado, getOrgaoExpedidor),
        ORV_SLOT(orv::signing::ICertificado, getCEIPF),
        ORV_SLOT(orv::signing::ICertificado, getCEIPJ),
        ORV_SLOT(orv::signing::ICertificado, getCNPJ),
        ORV_SLOT(orv::signing::ICertificado, getNomeResponsavel),
        ORV_SLOT(orv::signing::ICertificado, getTituloEleitor),
        ORV_SLOT(orv::signing::ICertificado, getZonaEleitoral),
        ORV_SLOT(orv::signing::ICertificado, getSecaoEleitoral),
        ORV_SLOT(orv::signing::ICertificado, getMunicipioUF),
        ORV_SLOT(orv::signing::ICertificado, getCountPoliticas),
        ORV_SLOT(orv::signing::ICertificado, getPoliticaOID),
        ORV_SLOT(orv::signing::ICertificado, getPoliticaCPS),
        ORV_SLOT(orv::signing::ICertificado, InicializeCertBase64),
        ORV_SLOT(orv::signing::ICertificado, getRFC822Name),
        ORV_SLOT(orv::signing::ICertificado, setDataVerifica),
        ORV_SLOT(orv::signing::ICertificado, getUsoExtendidoChaves),
        ORV_SLOT(orv::signing::ICertificado, getCountUsoExtendidoChaves),
        ORV_SLOT(orv::signing::ICertificado, isAC),
        ORV_SLOT(orv::signing::ICertificado, isRestricaoCaminho),
        ORV_SLOT(orv::signing::ICertificado, getTamanhoRestricaoCaminho),
        ORV_SLOT(orv::signing::ICertificado, getTipoICPBrasil),
        ORV_SLOT(orv::signing::ICertificado, getHashIdentificadorAutoridade),
        ORV_SLOT(orv::signing::ICertificado, getCountAssuntoOU),
        ORV_SLOT(orv::signing::ICertificado, getMultiplosAssuntoOU),
        ORV_SLOT(orv::signing::ICertificado, getCountEmissorOU),
        ORV_SLOT(orv::signing::ICertificado, getMultiplosEmissorOU),
        ORV_SLOT(orv::signing::ICertificado, setCRL),
        ORV_SLOT(orv::signing::ICertificado, getLCR),
        ORV_SLOT(orv::signing::ICertificado, getMotivoRevogacao),
        ORV_SLOT(orv::signing::ICertificado, getDataRevogacao),
        ORV_SLOT(orv::signing::ICertificado, isAutoAssinada),
        ORV_SLOT(orv::signing::ICertificado, getCountEndCRL),
        ORV_SLOT(orv::signing::ICertificado, getTamanhoChave),
        ORV_SLOT(orv::signing::ICertificado, getCountOIDSubjectAlternativeName),
        ORV_SLOT(orv::signing::ICertificado, getOIDSubjectAlternativeName),
    };
}

// OrvSignerCOM.ICRL: slots 7-24.
std::vector<Slot> OrvSignerCOM_ICRL() {
    return {
        ORV_SLOT(orv::signing::ICRL, getDataInicio),
        ORV_SLOT(orv::signing::ICRL, getDataTermino),
        ORV_SLOT(orv::signing::ICRL, getAlgoritmoAssinatura),
        ORV_SLOT(orv::signing::ICRL, getEmissorCN),
        ORV_SLOT(orv::signing::ICRL, getEmissorC),
        ORV_SLOT(orv::signing::ICRL, getEmissorO),
        ORV_SLOT(orv::signing::ICRL, getEmissorOU),
        ORV_SLOT(orv::signing::ICRL, getEmissorL),
        ORV_SLOT(orv::signing::ICRL, getEmissorS),
        ORV_SLOT(orv::signing::ICRL, getEmissorE),
        ORV_SLOT(orv::signing::ICRL, getEmissor),
        ORV_SLOT(orv::signing::ICRL, getNumeroLista),
        ORV_SLOT(orv::signing::ICRL, getMultiplosEmissorOU),
        ORV_SLOT(orv::signing::ICRL, getVersao),
        ORV_SLOT(orv::signing::ICRL, visualizarLCR),
        ORV_SLOT(orv::signing::ICRL, inicializar),
        ORV_SLOT(orv::signing::ICRL, finalizar),
        ORV_SLOT(orv::signing::ICRL, instalar),
    };
}

// OrvSignerCOM.ICarimbo: slots 7-19.
std::vector<Slot> OrvSignerCOM_ICarimbo() {
    return {
        ORV_SLOT(orv::signing::ICarimbo, getCertificadoCarimbadora),
        ORV_SLOT(orv::signing::ICarimbo, getStatus),
        ORV_SLOT(orv::signing::ICarimbo, getDataUTC),
        ORV_SLOT(orv::signing::ICarimbo, getDataCalculada),
        ORV_SLOT(orv::signing::ICarimbo, getVersao),
        ORV_SLOT(orv::signing::ICarimbo, getTSAHash),
        ORV_SLOT(orv::signing::ICarimbo, getNumeroSerial),
        ORV_SLOT(orv::signing::ICarimbo, getPolitica),
        ORV_SLOT(orv::signing::ICarimbo, isOrdering),
        ORV_SLOT(orv::signing::ICarimbo, getNonce),
        ORV_SLOT(orv::signing::ICarimbo, getAccuracyMicrosegundos),
        ORV_SLOT(orv::signing::ICarimbo, getAccuracyMilisegundos),
        ORV_SLOT(orv::signing::ICarimbo, getAccuracySegundos),
    };
}

// OrvSignerCOM.IVerificador: slots 7-34.
std::vector<Slot> OrvSignerCOM_IVerificador() {
    return {
        ORV_SLOT(orv::signing::IVerificador, verifiqueAssinatura),
        ORV_SLOT(orv::signing::IVerificador, getCountAssinaturas),
        ORV_SLOT(orv::signing::IVerificador, getStatusCertificado),
        ORV_SLOT(orv::signing::IVerificador, getStatusAssinatura),
        ORV_SLOT(orv::signing::IVerificador, getHash),
        ORV_SLOT(orv::signing::IVerificador, getArquivo),
        ORV_SLOT(orv::signing::IVerificador, getNomeArquivo),
        ORV_SLOT(orv::signing::IVerificador, getDescricao),
        ORV_SLOT(orv::signing::IVerificador, extrairDocumento),
        ORV_SLOT(orv::signing::IVerificador, getCertificado),
        ORV_SLOT(orv::signing::IVerificador, getStatusCadeia),
        ORV_SLOT(orv::signing::IVerificador, inicialize),
        ORV_SLOT(orv::signing::IVerificador, finalize),
        ORV_SLOT(orv::signing::IVerificador, verifiqueAssinaturaMem),
        ORV_SLOT(orv::signing::IVerificador, getDataUTC),
        ORV_SLOT(orv::signing::IVerificador, getDataCalculada),
        ORV_SLOT(orv::signing::IVerificador, setFormatoDadosMemoria),
        ORV_SLOT(orv::signing::IVerificador, getHashDocumentoOriginal),
        ORV_SLOT(orv::signing::IVerificador, verifiqueAssinaturaDetached),
        ORV_SLOT(orv::signing::IVerificador, verifiqueAssinaturaMemDetached),
        ORV_SLOT(orv::signing::IVerificador, getDataCarimboTempo),
        ORV_SLOT(orv::signing::IVerificador, getStatusCarimboTempo),
        ORV_SLOT(orv::signing::IVerificador, getCarimboAssinatura),
        ORV_SLOT(orv::signing::IVerificador, getLCR),
        ORV_SLOT(orv::signing::IVerificador, getCountCRLs),
        ORV_SLOT(orv::signing::IVerificador, isArquivoAssinadoDetached),
        ORV_SLOT(orv::signing::IVerificador, getCountCertificadosCadeia),
        ORV_SLOT(orv::signing::IVerificador, getCertificadoCadeia),
    };
}

// OrvSignerCOM.IRepositorio: slots 7-14.
std::vector<Slot> OrvSignerCOM_IRepositorio() {
    return {
        ORV_SLOT(orv::signing::IRepositorio, finalize),
        ORV_SLOT(orv::signing::IRepositorio, inicialize),
        ORV_SLOT(orv::signing::IRepositorio, adicionar),
        ORV_SLOT(orv::signing::IRepositorio, adicionarDoArquivo),
        ORV_SLOT(orv::signing::IRepositorio, getCertificado),
        ORV_SLOT(orv::signing::IRepositorio, getCountCertificados),
        ORV_SLOT(orv::signing::IRepositorio, getCertificadoBase64),
        ORV_SLOT(orv::signing::IRepositorio, existeCartaoLeitora),
    };
}

// OrvTSPKCom.ICertificado: slots 7-89.
std::vector<Slot> OrvTSPKCom_ICertificado() {
    return {
        ORV_SLOT(orv::tspk::ICertificado, inicialize),
        ORV_SLOT(orv::tspk::ICertificado, finalize),
        ORV_SLOT(orv::tspk::ICertificado, getDataTermino),
        ORV_SLOT(orv::tspk::ICertificado, mostrarCertificado),
        ORV_SLOT(orv::tspk::ICertificado, getIdCertificado),
        ORV_SLOT(orv::tspk::ICertificado, getAssunto),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoCN),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoO),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoOU),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoL),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoS),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoC),
        ORV_SLOT(orv::tspk::ICertificado, getAssuntoE),
        ORV_SLOT(orv::tspk::ICertificado, getEmissor),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorCN),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorO),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorOU),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorL),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorS),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorC),
        ORV_SLOT(orv::tspk::ICertificado, getEmissorE),
        ORV_SLOT(orv::tspk::ICertificado, getNumeroSerial),
        ORV_SLOT(orv::tspk::ICertificado, getDataInicio),
        ORV_SLOT(orv::tspk::ICertificado, existeExtensao),
        ORV_SLOT(orv::tspk::ICertificado, existeFinalidade),
        ORV_SLOT(orv::tspk::ICertificado, existeUsoChave),
        ORV_SLOT(orv::tspk::ICertificado, baixarCRL),
        ORV_SLOT(orv::tspk::ICertificado, existeCRL),
        ORV_SLOT(orv::tspk::ICertificado, verificarCRL),
        ORV_SLOT(orv::tspk::ICertificado, verificarValidade),
        ORV_SLOT(orv::tspk::ICertificado, status),
        ORV_SLOT(orv::tspk::ICertificado, getCountCRL),
        ORV_SLOT(orv::tspk::ICertificado, getCountUsoChaves),
        ORV_SLOT(orv::tspk::ICertificado, getCountFinalidades),
        ORV_SLOT(orv::tspk::ICertificado, getCountExtensoes),
        ORV_SLOT(orv::tspk::ICertificado, getEndCRL),
        ORV_SLOT(orv::tspk::ICertificado, getUsoChaves),
        ORV_SLOT(orv::tspk::ICertificado, getFinalidades),
        ORV_SLOT(orv::tspk::ICertificado, getExtensaoValor),
        ORV_SLOT(orv::tspk::ICertificado, getExtensaoOID),
        ORV_SLOT(orv::tspk::ICertificado, getExtensaoCritica),
        ORV_SLOT(orv::tspk::ICertificado, getCountCertificadosCadeia),
        ORV_SLOT(orv::tspk::ICertificado, getStatusCadeiaCertificacao),
        ORV_SLOT(orv::tspk::ICertificado, getErrorCadeiaCertificacao),
        ORV_SLOT(orv::tspk::ICertificado, getHashCadeiaCertificacao),
        ORV_SLOT(orv::tspk::ICertificado, verificarCadeiaCertificacao),
        ORV_SLOT(orv::tspk::ICertificado, existeChavePrivada),
        ORV_SLOT(orv::tspk::ICertificado, setSenhaProxy),
        ORV_SLOT(orv::tspk::ICertificado, setLoginProxy),
        ORV_SLOT(orv::tspk::ICertificado, getCPF),
        ORV_SLOT(orv::tspk::ICertificado, getRG),
        ORV_SLOT(orv::tspk::ICertificado, getDataNascimentoTitular),
        ORV_SLOT(orv::tspk::ICertificado, getNIS),
        ORV_SLOT(orv::tspk::ICertificado, getOrgaoExpedidor),
        ORV_SLOT(orv::tspk::ICertificado, getCEIPF),
        ORV_SLOT(orv::tspk::ICertificado, getCEIPJ),
        ORV_SLOT(orv::tspk::ICertificado, getCNPJ),
        ORV_SLOT(orv::tspk::ICertificado, getNomeResponsavel),
        ORV_SLOT(orv::tspk::ICertificado, getTituloEleitor),
        ORV_SLOT(orv::tspk::ICertificado, getZonaEleitoral),
        ORV_SLOT(orv::tspk::ICertificado, getSecaoEleitoral),
        ORV_SLOT(orv::tspk::ICertificado, getMunicipioUF),
        ORV_SLOT(orv::tspk::ICertificado, getCountPoliticas),
        ORV_SLOT(orv::tspk::ICertificado, getPoliticaOID),
        ORV_SLOT(orv::tspk::ICertificado, getPoliticaCPS),
        ORV_SLOT(orv::tspk::ICertificado, InicializeCertBase64),
        ORV_SLOT(orv::tspk::ICertificado, getRFC822Name),
        ORV_SLOT(orv::tspk::ICertificado, setDataVerifica),
        ORV_SLOT(orv::tspk::ICertificado, getUsoExtendidoChaves),
        ORV_SLOT(orv::tspk::ICertificado, getCountUsoExtendidoChaves),
        ORV_SLOT(orv::tspk::ICertificado, isAC),
        ORV_SLOT(orv::tspk::ICertificado, isRestricaoCaminho),
        ORV_SLOT(orv::tspk::ICertificado, getTamanhoRestricaoCaminho),
        ORV_SLOT(orv::tspk::ICertificado, getTipoICPBrasil),
        ORV_SLOT(orv::tspk::ICertificado, getHashIdentificadorAutoridade),
        ORV_SLOT(orv::tspk::ICertificado, getCountAssuntoOU),
        ORV_SLOT(orv::tspk::ICertificado, getMultiplosAssuntoOU),
        ORV_SLOT(orv::tspk::ICertificado, getCountEmissorOU),
        ORV_SLOT(orv::tspk::ICertificado, getMultiplosEmissorOU),
        ORV_SLOT(orv::tspk::ICertificado, getMotivoRevogacao),
        ORV_SLOT(orv::tspk::ICertificado, getDataRevogacao),
        ORV_SLOT(orv::tspk::ICertificado, isAutoAssinada),
        ORV_SLOT(orv::tspk::ICertificado, getCountEndCRL),
    };
}

// OrvTSPKCom.IRepositorio: slots 7-12.
std::vector<Slot> OrvTSPKCom_IRepositorio() {
    return {
        ORV_SLOT(orv::tspk::IRepositorio, inicialize),
        ORV_SLOT(orv::tspk::IRepositorio, finalize),
        ORV_SLOT(orv::tspk::IRepositorio, adicionar),
        ORV_SLOT(orv::tspk::IRepositorio, adicionarDoArquivo),
        ORV_SLOT(orv::tspk::IRepositorio, getCountCertificados),
        ORV_SLOT(orv::tspk::IRepositorio, getCertificado),
    };
}

#undef ORV_SLOT

struct CasoInterface {
    const char* nome;
    std::vector<Slot> (*slots)();
    const orv::com::InterfaceInfo& (*info)();
};

class TabelaDeFuncoes : public ::testing::TestWithParam<CasoInterface> {};

TEST_P(TabelaDeFuncoes, CadaMetodoNoSeuSlotENaOrdemDaDescricao) {
    const auto slots = GetParam().slots();
    const auto& metodos = GetParam().info().methods();
    std::size_t descrito = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(slots[i].nome);
        EXPECT_EQ(slots[i].slot, 7 + i);
        // The description lists the methods in slot order (it may leave some out).
        const auto* m = GetParam().info().findByName(slots[i].nome);
        if (!m) continue;
        while (descrito < metodos.size() && metodos[descrito].name != slots[i].nome) ++descrito;
        EXPECT_LT(descrito, metodos.size()) << "described out of slot order";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servidores, TabelaDeFuncoes,
    ::testing::Values(
        CasoInterface{"OrvSignerCOM_ICertificado", &OrvSignerCOM_ICertificado, &orv::signing::ICertificado::typeInfo},
        CasoInterface{"OrvSignerCOM_ICRL", &OrvSignerCOM_ICRL, &orv::signing::ICRL::typeInfo},
        CasoInterface{"OrvSignerCOM_ICarimbo", &OrvSignerCOM_ICarimbo, &orv::signing::ICarimbo::typeInfo},
        CasoInterface{"OrvSignerCOM_IVerificador", &OrvSignerCOM_IVerificador, &orv::signing::IVerificador::typeInfo},
        CasoInterface{"OrvSignerCOM_IRepositorio", &OrvSignerCOM_IRepositorio, &orv::signing::IRepositorio::typeInfo},
        CasoInterface{"OrvTSPKCom_ICertificado", &OrvTSPKCom_ICertificado, &orv::tspk::ICertificado::typeInfo},
        CasoInterface{"OrvTSPKCom_IRepositorio", &OrvTSPKCom_IRepositorio, &orv::tspk::IRepositorio::typeInfo}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
