#pragma once
// The late-bound descriptions of the 79 methods in slots 7-85 that the
// Certificado interfaces of both servers share (OrvSignerCOM's
// orv::signing::ICertificado and OrvTSPKCom's orv::tspk::ICertificado):
// their names, DISPIDs, parameter names and types, written once so that the
// two type libraries cannot drift apart. Each interface's typeInfo() starts
// from this list and appends its own slots.
//
//   static const InterfaceInfo& typeInfo() {
//       auto metodos = orv::certlib::com::metodosCertificadoComuns<ICertificado>();
//       metodos.push_back(method<&ICertificado::setCRL>("setCRL", 81, ...));
//       static const InterfaceInfo info = describeInterface<ICertificado>("ICertificado", std::move(metodos));
//       ...
//
// `I` declares every one of these methods itself, in this order, in slots
// 7-85: each entry names `&I::metodo`, so a method missing from `I`, or one
// with other parameters, does not compile. (The declarations are expanded in
// each interface from DeclaracoesCertificado.h, not inherited: a member
// declared in a shared base class would change the type of
// `&ICertificado::metodo` for the clients that take its address.)
//
// DISPIDs count from 1 in slot order with 32 left unused: slot n has DISPID
// n - 6 up to slot 37 and n - 5 from slot 38 on. Integers are INT in the
// type library unless the parameter is described plainly (I4):
// existeExtensao, existeFinalidade, existeUsoChave and existeChavePrivada.

#include <utility>
#include <vector>

#include "platform/com/InterfaceInfo.h"

namespace orv::certlib::com {

template <class I>
std::vector<orv::com::MethodInfo> metodosCertificadoComuns() {
    using namespace orv::com::param;
    using orv::com::method;
    using orv::com::VT_INT;
    return {
        method<&I::inicialize>("inicialize", 1, in("__strHash")),
        method<&I::finalize>("finalize", 2),
        method<&I::getDataTermino>("getDataTermino", 3, retval("__retorno")),
        method<&I::mostrarCertificado>("mostrarCertificado", 4, retval("__retorno", VT_INT)),
        method<&I::getIdCertificado>("getIdCertificado", 5, retval("__retorno")),
        method<&I::getAssunto>("getAssunto", 6, retval("__retorno")),
        method<&I::getAssuntoCN>("getAssuntoCN", 7, retval("__retorno")),
        method<&I::getAssuntoO>("getAssuntoO", 8, retval("__retorno")),
        method<&I::getAssuntoOU>("getAssuntoOU", 9, retval("__retorno")),
        method<&I::getAssuntoL>("getAssuntoL", 10, retval("__retorno")),
        method<&I::getAssuntoS>("getAssuntoS", 11, retval("__retorno")),
        method<&I::getAssuntoC>("getAssuntoC", 12, retval("__retorno")),
        method<&I::getAssuntoE>("getAssuntoE", 13, retval("__retorno")),
        method<&I::getEmissor>("getEmissor", 14, retval("__retorno")),
        method<&I::getEmissorCN>("getEmissorCN", 15, retval("__retorno")),
        method<&I::getEmissorO>("getEmissorO", 16, retval("__retorno")),
        method<&I::getEmissorOU>("getEmissorOU", 17, retval("__retorno")),
        method<&I::getEmissorL>("getEmissorL", 18, retval("__retorno")),
        method<&I::getEmissorS>("getEmissorS", 19, retval("__retorno")),
        method<&I::getEmissorC>("getEmissorC", 20, retval("__retorno")),
        method<&I::getEmissorE>("getEmissorE", 21, retval("__retorno")),
        method<&I::getNumeroSerial>("getNumeroSerial", 22, retval("__retorno")),
        method<&I::getDataInicio>("getDataInicio", 23, retval("__retorno")),
        method<&I::existeExtensao>("existeExtensao", 24, in("__OID"), retval("__retorno")),
        method<&I::existeFinalidade>("existeFinalidade", 25, in("__OID"), retval("__retorno")),
        method<&I::existeUsoChave>("existeUsoChave", 26, in("__OID"), retval("__retorno")),
        method<&I::baixarCRL>("baixarCRL", 27, retval("__retorno", VT_INT)),
        method<&I::existeCRL>("existeCRL", 28, retval("__retorno", VT_INT)),
        method<&I::verificarCRL>("verificarCRL", 29, retval("__retorno", VT_INT)),
        method<&I::verificarValidade>("verificarValidade", 30, retval("__retorno", VT_INT)),
        method<&I::status>("status", 31, retval("__retorno", VT_INT)),
        method<&I::getCountCRL>("getCountCRL", 33, retval("__retorno", VT_INT)),
        method<&I::getCountUsoChaves>("getCountUsoChaves", 34, retval("__retorno", VT_INT)),
        method<&I::getCountFinalidades>("getCountFinalidades", 35, retval("__retorno", VT_INT)),
        method<&I::getCountExtensoes>("getCountExtensoes", 36, retval("__retorno", VT_INT)),
        method<&I::getEndCRL>("getEndCRL", 37, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getUsoChaves>("getUsoChaves", 38, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getFinalidades>("getFinalidades", 39, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getExtensaoValor>("getExtensaoValor", 40, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getExtensaoOID>("getExtensaoOID", 41, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getExtensaoCritica>("getExtensaoCritica", 42, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
        method<&I::getCountCertificadosCadeia>("getCountCertificadosCadeia", 43, retval("__retorno", VT_INT)),
        method<&I::getStatusCadeiaCertificacao>("getStatusCadeiaCertificacao", 44, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
        method<&I::getErrorCadeiaCertificacao>("getErrorCadeiaCertificacao", 45, in("__posicao", VT_INT), retval("__retorno", VT_INT)),
        method<&I::getHashCadeiaCertificacao>("getHashCadeiaCertificacao", 46, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::verificarCadeiaCertificacao>("verificarCadeiaCertificacao", 47, retval("__retorno", VT_INT)),
        method<&I::existeChavePrivada>("existeChavePrivada", 48, retval("_retorno")),
        method<&I::setSenhaProxy>("setSenhaProxy", 49, in("__senha"), retval("__retorno", VT_INT)),
        method<&I::setLoginProxy>("setLoginProxy", 50, in("__login"), retval("__retorno", VT_INT)),
        method<&I::getCPF>("getCPF", 51, retval("__retorno")),
        method<&I::getRG>("getRG", 52, retval("__retorno")),
        method<&I::getDataNascimentoTitular>("getDataNascimentoTitular", 53, retval("__retorno")),
        method<&I::getNIS>("getNIS", 54, retval("__retorno")),
        method<&I::getOrgaoExpedidor>("getOrgaoExpedidor", 55, retval("__retorno")),
        method<&I::getCEIPF>("getCEIPF", 56, retval("__retorno")),
        method<&I::getCEIPJ>("getCEIPJ", 57, retval("__retorno")),
        method<&I::getCNPJ>("getCNPJ", 58, retval("__retorno")),
        method<&I::getNomeResponsavel>("getNomeResponsavel", 59, retval("__retorno")),
        method<&I::getTituloEleitor>("getTituloEleitor", 60, retval("__retorno")),
        method<&I::getZonaEleitoral>("getZonaEleitoral", 61, retval("__retorno")),
        method<&I::getSecaoEleitoral>("getSecaoEleitoral", 62, retval("__retorno")),
        method<&I::getMunicipioUF>("getMunicipioUF", 63, retval("__retorno")),
        method<&I::getCountPoliticas>("getCountPoliticas", 64, retval("__retorno", VT_INT)),
        method<&I::getPoliticaOID>("getPoliticaOID", 65, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getPoliticaCPS>("getPoliticaCPS", 66, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::InicializeCertBase64>("InicializeCertBase64", 67, in("__strCert64")),
        method<&I::getRFC822Name>("getRFC822Name", 68, retval("__retorno")),
        method<&I::setDataVerifica>("setDataVerifica", 69, in("__dataVerifica"), retval("__retorno", VT_INT)),
        method<&I::getUsoExtendidoChaves>("getUsoExtendidoChaves", 70, in("__posicao", VT_INT), retval("__retorno")),
        method<&I::getCountUsoExtendidoChaves>("getCountUsoExtendidoChaves", 71, retval("__retorno", VT_INT)),
        method<&I::isAC>("isAC", 72, retval("__retorno", VT_INT)),
        method<&I::isRestricaoCaminho>("isRestricaoCaminho", 73, retval("__retorno", VT_INT)),
        method<&I::getTamanhoRestricaoCaminho>("getTamanhoRestricaoCaminho", 74, retval("__retorno", VT_INT)),
        method<&I::getTipoICPBrasil>("getTipoICPBrasil", 75, retval("__retorno", VT_INT)),
        method<&I::getHashIdentificadorAutoridade>("getHashIdentificadorAutoridade", 76, retval("__retorno")),
        method<&I::getCountAssuntoOU>("getCountAssuntoOU", 77, retval("retorno", VT_INT)),
        method<&I::getMultiplosAssuntoOU>("getMultiplosAssuntoOU", 78, in("__indice", VT_INT), retval("__retorno")),
        method<&I::getCountEmissorOU>("getCountEmissorOU", 79, retval("__retorno", VT_INT)),
        method<&I::getMultiplosEmissorOU>("getMultiplosEmissorOU", 80, in("__indice", VT_INT), retval("__retorno")),
    };
}

// The description of a Certificado interface: slots 7-85, the interface's
// own methods `proprios` that come before the four it shares after those
// (ORV_CERTIFICADO_REVOGACAO_E_CONTAGEM, DISPIDs 83-86 in both; isAutoAssinada's
// result is described plainly, I4), the four, then its own methods `finais`.
template <class I>
orv::com::InterfaceInfo descreverCertificado(std::vector<orv::com::MethodInfo> proprios,
                                             std::vector<orv::com::MethodInfo> finais) {
    auto metodos = metodosCertificadoComuns<I>();
    metodos.insert(metodos.end(), proprios.begin(), proprios.end());
    using orv::com::method;
    using orv::com::param::retval;
    metodos.insert(metodos.end(), {
        method<&I::getMotivoRevogacao>("getMotivoRevogacao", 83, retval("__retorno")),
        method<&I::getDataRevogacao>("getDataRevogacao", 84, retval("__retorno")),
        method<&I::isAutoAssinada>("isAutoAssinada", 85, retval("_retorno")),
        method<&I::getCountEndCRL>("getCountEndCRL", 86, retval("__quantidade", orv::com::VT_INT)),
    });
    metodos.insert(metodos.end(), finais.begin(), finais.end());
    return orv::com::describeInterface<I>("ICertificado", std::move(metodos));
}

}  // namespace orv::certlib::com
