#pragma once
// ITSPK: the interface of OrvTSPKCom's class TSPK (ProgID "OrvTSPKCom.TSPK"),
// the way into the time-stamp engine. Dual interface of ORVTSPKCOMLib,
// derived from IDispatch; its own methods start at slot 7. DISPIDs follow
// the slots but leave gaps: 0x6, 0x7, 0xc, 0xd, 0x15 and 0x1b to 0x1d are
// not assigned (Invoke answers them DISP_E_MEMBERNOTFOUND).
//
// One TSPK object owns at most one engine: inicialize makes a new one (the
// one it replaces is destroyed), finalize destroys it. Without an engine
// every integer result is -50111, every text result an empty string, and the
// setters do nothing.
//
// Every method returns S_OK (E_POINTER only for a null result pointer: there
// is nowhere to put an outcome); the outcome is the result parameter: an
// engine status (codes in timestamp-server/engine/CodigosTSPK.h), a setting read
// back or a text. A null BSTR counts as an empty text; texts are UTF-8 inside.
// Strings given back are new BSTRs that the caller frees.
//
// Types as the type library declares them: every integer parameter is an
// INT, except incluirCertificado's, which is an I4 (both signed 32-bit).
//
// Two methods carry no direction attributes in the type library:
// setVerificaOIDTimestamp (its INT) and verificaTST (all three parameters,
// the third a plain INT* that is not the return value). They are described
// with the `unmarked` direction: the two BSTRs and the INT are read as
// inputs, and a late-bound caller passes verificaTST's third argument by
// reference (it carries the status out, like an [in, out]); the method then
// has no [out,retval], so a script host sees no return value for it.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::tspk {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class ITSPK : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{B05FA7F5-43E3-4EAD-9C7D-2AEC779B496B}");
    static constexpr const char* kHelpString = "ITSPK Interface";
    using BaseInterface = orv::com::IDispatch;

    // Slot 7, DISPID 0x1. A new engine with the default settings.
    virtual HRESULT inicialize() = 0;
    // Slot 8, 0x2. Destroys the engine; the object is uninitialised again.
    virtual HRESULT finalize() = 0;
    // Slot 9, 0x3. Authority address: an HTTP(S) URL, or a host name for TCP.
    virtual HRESULT setServidor(BSTR url) = 0;
    // Slot 10, 0x4. Output folder (stored normalised: "/" separators, ending in "/").
    virtual HRESULT setCaminhoArqSaida(BSTR caminhoArqSaida) = 0;
    // Slot 11, 0x5. Request policy as a dotted OID; empty leaves it.
    virtual HRESULT setPoliticaRequisicao(BSTR oidMetodo) = 0;
    // Slot 12, 0x8. TCP port.
    virtual HRESULT setPorta(INT porta) = 0;
    // Slot 13, 0x9. Output kind (0 .tspk, 1 .tsr, 2 .p7d), stored unchanged.
    virtual HRESULT setTipoArqSaida(INT tipoArqSaida) = 0;
    // Slot 14, 0xa. What verificaTSPK extracts (0 nothing, 1 document, 2 .tsr, 3 both).
    virtual HRESULT setOperacao(INT operacao) = 0;
    // Slot 15, 0xb. Extraction may overwrite (non-zero is stored as 1).
    virtual HRESULT setExtrairSobreescrevendo(INT sobreescrever) = 0;
    // Slot 16, 0xe. Stamps a file: PKIStatus 0 or 1, or a negative code.
    virtual HRESULT protocolaArquivo(BSTR arquivo, INT* retorno) = 0;
    // Slot 17, 0xf. Verifies a .tspk package (10 to 13, or a negative code).
    virtual HRESULT verificaTSPK(BSTR recibo, INT* retorno) = 0;
    // Slot 18, 0x10. Verifies a .tsr/.p7d response, against the document when one is given.
    virtual HRESULT verificaTSR(BSTR protocolo, BSTR arqOriginal, INT* retorno) = 0;
    // Slot 19, 0x11. Shows the certificate of the current response's authority.
    virtual HRESULT mostrarCertificadoTSA(INT* retorno) = 0;
    // Slots 20 to 27, 0x12 to 0x14 and 0x16 to 0x1a: the settings read back.
    virtual HRESULT getServidor(BSTR* retorno) = 0;
    virtual HRESULT getCaminhoArqSaida(BSTR* retorno) = 0;
    // The policy as stored: its DER content in hexadecimal.
    virtual HRESULT getPoliticaRequisicao(BSTR* retorno) = 0;
    // The name of the last output written.
    virtual HRESULT getNomeArqSaida(BSTR* retorno) = 0;
    virtual HRESULT getPorta(INT* retorno) = 0;
    virtual HRESULT getTipoArqSaida(INT* retorno) = 0;
    virtual HRESULT getOperacao(INT* retorno) = 0;
    virtual HRESULT getExtrairSobreescrevendo(INT* retorno) = 0;
    // Slots 28 to 50, 0x1e to 0x34: the fields of the current response ("" without one).
    virtual HRESULT getVersaoRecibo(BSTR* retorno) = 0;
    virtual HRESULT getPoliticaRecibo(BSTR* retorno) = 0;
    virtual HRESULT getHashRecibo(BSTR* retorno) = 0;
    virtual HRESULT getNumeroSerieRecibo(BSTR* retorno) = 0;
    virtual HRESULT getDataRecibo(BSTR* retorno) = 0;
    virtual HRESULT getPrecisaoSegundosRecibo(BSTR* retorno) = 0;
    virtual HRESULT getPrecisaoMilisegundosRecibo(BSTR* retorno) = 0;
    virtual HRESULT getPrecisaoMicrosegundosRecibo(BSTR* retorno) = 0;
    virtual HRESULT getOrderingRecibo(BSTR* retorno) = 0;
    virtual HRESULT getNonceRecibo(BSTR* retorno) = 0;
    virtual HRESULT getTSACN(BSTR* retorno) = 0;
    virtual HRESULT getTSAOU(BSTR* retorno) = 0;
    virtual HRESULT getTSAO(BSTR* retorno) = 0;
    virtual HRESULT getTSAL(BSTR* retorno) = 0;
    virtual HRESULT getTSAS(BSTR* retorno) = 0;
    virtual HRESULT getTSAC(BSTR* retorno) = 0;
    virtual HRESULT getTSAE(BSTR* retorno) = 0;
    virtual HRESULT getTSAHash(BSTR* retorno) = 0;
    virtual HRESULT getStatusRecibo(BSTR* retorno) = 0;
    virtual HRESULT getFailureInfoRecibo(BSTR* retorno) = 0;
    virtual HRESULT getOIDExtensaoAlvara(BSTR* retorno) = 0;
    virtual HRESULT getValorExtensaoAlvara(BSTR* retorno) = 0;
    virtual HRESULT getCriticaExtensaoAlvara(BSTR* retorno) = 0;
    // Slot 51, 0x35. Stamps the first __tamBlocoMemoria bytes of the text
    // (-50113 when the text holds fewer); the response stays for getMemoriaProtocolada.
    virtual HRESULT protocolaMemoria(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) = 0;
    // Slot 52, 0x36. Verifies a response given in hexadecimal (__tamBlocoTSR
    // characters of it) against __tamBlocoOriginal bytes of the document text.
    virtual HRESULT verificaProtocolacaoMemoria(BSTR blocoTSR, INT tamBlocoTSR, BSTR blocoOriginal,
                                                INT tamBlocoOriginal, INT* retorno) = 0;
    // Slot 53, 0x37. The response of the last protocolaMemoria, hexadecimal.
    virtual HRESULT getMemoriaProtocolada(BSTR* retorno) = 0;
    // Slot 54, 0x38 (no direction attribute). Non-zero: the authority's
    // certificate must carry the time-stamping purpose. Stored unchanged.
    virtual HRESULT setVerificaOIDTimestamp(INT verifica) = 0;
    // Slot 55, 0x39. Thumbprint of the certificate that signs authenticated requests.
    virtual HRESULT setCertificadoAutenticacao(BSTR certificado) = 0;
    // Slot 56, 0x3a. Stamps a digest given in hexadecimal.
    virtual HRESULT protocolaHash(BSTR hash, INT* retorno) = 0;
    // Slot 57, 0x3b. Gives every signer of the PKCS#7 file without a token its token; 50001.
    virtual HRESULT CarimbarArquivoPkcs7(BSTR arquivo, INT* intRetorno) = 0;
    // Slot 58, 0x3c. The same for a PKCS#7 block in hexadecimal, of which
    // __tamBlocoMemoria characters are taken (never more than the string
    // holds; a negative count takes none); the result stays for getMemCarimbada.
    virtual HRESULT CarimbarMemoriaPkcs7(BSTR blocoMemoria, INT tamBlocoMemoria, INT* retorno) = 0;
    // Slot 59, 0x3d. 1 sets the authenticated-request flag; any other value clears it.
    virtual HRESULT setReqAutenticada(INT reqAutenticada) = 0;
    // Slot 60, 0x3e. The flag, 0 or 1.
    virtual HRESULT getReqAutenticada(INT* reqAutenticada) = 0;
    // Slot 61, 0x3f. The block stamped by the last CarimbarMemoriaPkcs7, hexadecimal.
    virtual HRESULT getMemCarimbada(BSTR* memCarimbada) = 0;
    // Slot 62, 0x40 (no direction attributes). Verifies a token (hexadecimal)
    // against a digest (hexadecimal); the status goes to *__retorno.
    virtual HRESULT verificaTST(BSTR bloco, BSTR BlocoAssinatura, INT* retorno) = 0;
    // Slot 63, 0x41. The number of per-signer stamp results kept by the engine.
    virtual HRESULT getCountAssinaturas(INT* _retorno) = 0;
    // Slot 64, 0x42. Stamp result __indice (from 0); -50111 for an index outside the list.
    virtual HRESULT getStatusCarimbo(INT indice, INT* retorno) = 0;
    // Slot 65, 0x43. The authority certificate's subject (field reader).
    virtual HRESULT getTSAAssunto(BSTR* retorno) = 0;
    // Slot 66, 0x44. Digest code (1, 224, 256, 512), stored unchanged.
    virtual HRESULT setAlgoritmo(INT alg) = 0;
    // Slot 67, 0x45. Whether requests ask for the authority's certificate (non-zero is stored as 1).
    virtual HRESULT incluirCertificado(INT _incluir) = 0;

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::method;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<ITSPK>("ITSPK", {
            method<&ITSPK::inicialize>("inicialize", 0x1),
            method<&ITSPK::finalize>("finalize", 0x2),
            method<&ITSPK::setServidor>("setServidor", 0x3, in("__url")),
            method<&ITSPK::setCaminhoArqSaida>("setCaminhoArqSaida", 0x4, in("__caminhoArqSaida")),
            method<&ITSPK::setPoliticaRequisicao>("setPoliticaRequisicao", 0x5, in("__oidMetodo")),
            method<&ITSPK::setPorta>("setPorta", 0x8, in("__porta", VT_INT)),
            method<&ITSPK::setTipoArqSaida>("setTipoArqSaida", 0x9, in("__tipoArqSaida", VT_INT)),
            method<&ITSPK::setOperacao>("setOperacao", 0xa, in("__operacao", VT_INT)),
            method<&ITSPK::setExtrairSobreescrevendo>("setExtrairSobreescrevendo", 0xb,
                in("__sobreescrever", VT_INT)),
            method<&ITSPK::protocolaArquivo>("protocolaArquivo", 0xe, in("__arquivo"), retval("__retorno", VT_INT)),
            method<&ITSPK::verificaTSPK>("verificaTSPK", 0xf, in("__recibo"), retval("__retorno", VT_INT)),
            method<&ITSPK::verificaTSR>("verificaTSR", 0x10, in("__protocolo"), in("__arqOriginal"),
                retval("__retorno", VT_INT)),
            method<&ITSPK::mostrarCertificadoTSA>("mostrarCertificadoTSA", 0x11, retval("__retorno", VT_INT)),
            method<&ITSPK::getServidor>("getServidor", 0x12, retval("__retorno")),
            method<&ITSPK::getCaminhoArqSaida>("getCaminhoArqSaida", 0x13, retval("__retorno")),
            method<&ITSPK::getPoliticaRequisicao>("getPoliticaRequisicao", 0x14, retval("__retorno")),
            method<&ITSPK::getNomeArqSaida>("getNomeArqSaida", 0x16, retval("__retorno")),
            method<&ITSPK::getPorta>("getPorta", 0x17, retval("__retorno", VT_INT)),
            method<&ITSPK::getTipoArqSaida>("getTipoArqSaida", 0x18, retval("__retorno", VT_INT)),
            method<&ITSPK::getOperacao>("getOperacao", 0x19, retval("__retorno", VT_INT)),
            method<&ITSPK::getExtrairSobreescrevendo>("getExtrairSobreescrevendo", 0x1a, retval("__retorno", VT_INT)),
            method<&ITSPK::getVersaoRecibo>("getVersaoRecibo", 0x1e, retval("__retorno")),
            method<&ITSPK::getPoliticaRecibo>("getPoliticaRecibo", 0x1f, retval("__retorno")),
            method<&ITSPK::getHashRecibo>("getHashRecibo", 0x20, retval("__retorno")),
            method<&ITSPK::getNumeroSerieRecibo>("getNumeroSerieRecibo", 0x21, retval("__retorno")),
            method<&ITSPK::getDataRecibo>("getDataRecibo", 0x22, retval("__retorno")),
            method<&ITSPK::getPrecisaoSegundosRecibo>("getPrecisaoSegundosRecibo", 0x23, retval("__retorno")),
            method<&ITSPK::getPrecisaoMilisegundosRecibo>("getPrecisaoMilisegundosRecibo", 0x24,
                retval("__retorno")),
            method<&ITSPK::getPrecisaoMicrosegundosRecibo>("getPrecisaoMicrosegundosRecibo", 0x25,
                retval("__retorno")),
            method<&ITSPK::getOrderingRecibo>("getOrderingRecibo", 0x26, retval("__retorno")),
            method<&ITSPK::getNonceRecibo>("getNonceRecibo", 0x27, retval("__retorno")),
            method<&ITSPK::getTSACN>("getTSACN", 0x28, retval("__retorno")),
            method<&ITSPK::getTSAOU>("getTSAOU", 0x29, retval("__retorno")),
            method<&ITSPK::getTSAO>("getTSAO", 0x2a, retval("__retorno")),
            method<&ITSPK::getTSAL>("getTSAL", 0x2b, retval("__retorno")),
            method<&ITSPK::getTSAS>("getTSAS", 0x2c, retval("__retorno")),
            method<&ITSPK::getTSAC>("getTSAC", 0x2d, retval("__retorno")),
            method<&ITSPK::getTSAE>("getTSAE", 0x2e, retval("__retorno")),
            method<&ITSPK::getTSAHash>("getTSAHash", 0x2f, retval("__retorno")),
            method<&ITSPK::getStatusRecibo>("getStatusRecibo", 0x30, retval("__retorno")),
            method<&ITSPK::getFailureInfoRecibo>("getFailureInfoRecibo", 0x31, retval("__retorno")),
            method<&ITSPK::getOIDExtensaoAlvara>("getOIDExtensaoAlvara", 0x32, retval("__retorno")),
            method<&ITSPK::getValorExtensaoAlvara>("getValorExtensaoAlvara", 0x33, retval("__retorno")),
            method<&ITSPK::getCriticaExtensaoAlvara>("getCriticaExtensaoAlvara", 0x34, retval("__retorno")),
            method<&ITSPK::protocolaMemoria>("protocolaMemoria", 0x35, in("__blocoMemoria"),
                in("__tamBlocoMemoria", VT_INT), retval("__retorno", VT_INT)),
            method<&ITSPK::verificaProtocolacaoMemoria>("verificaProtocolacaoMemoria", 0x36, in("__blocoTSR"),
                in("__tamBlocoTSR", VT_INT), in("__blocoOriginal"), in("__tamBlocoOriginal", VT_INT),
                retval("__retorno", VT_INT)),
            method<&ITSPK::getMemoriaProtocolada>("getMemoriaProtocolada", 0x37, retval("__retorno")),
            method<&ITSPK::setVerificaOIDTimestamp>("setVerificaOIDTimestamp", 0x38, unmarked("__verifica", VT_INT)),
            method<&ITSPK::setCertificadoAutenticacao>("setCertificadoAutenticacao", 0x39, in("__certificado")),
            method<&ITSPK::protocolaHash>("protocolaHash", 0x3a, in("__hash"), retval("__retorno", VT_INT)),
            method<&ITSPK::CarimbarArquivoPkcs7>("CarimbarArquivoPkcs7", 0x3b, in("__arquivo"),
                retval("__intRetorno", VT_INT)),
            method<&ITSPK::CarimbarMemoriaPkcs7>("CarimbarMemoriaPkcs7", 0x3c, in("__blocoMemoria"),
                in("__tamBlocoMemoria", VT_INT), retval("__retorno", VT_INT)),
            method<&ITSPK::setReqAutenticada>("setReqAutenticada", 0x3d, in("__reqAutenticada", VT_INT)),
            method<&ITSPK::getReqAutenticada>("getReqAutenticada", 0x3e, retval("__reqAutenticada", VT_INT)),
            method<&ITSPK::getMemCarimbada>("getMemCarimbada", 0x3f, retval("__memCarimbada")),
            method<&ITSPK::verificaTST>("verificaTST", 0x40, unmarked("__bloco"), unmarked("__BlocoAssinatura"),
                unmarked("__retorno", VT_INT)),
            method<&ITSPK::getCountAssinaturas>("getCountAssinaturas", 0x41, retval("_retorno", VT_INT)),
            method<&ITSPK::getStatusCarimbo>("getStatusCarimbo", 0x42, in("__indice", VT_INT),
                retval("__retorno", VT_INT)),
            method<&ITSPK::getTSAAssunto>("getTSAAssunto", 0x43, retval("__retorno")),
            method<&ITSPK::setAlgoritmo>("setAlgoritmo", 0x44, in("__alg", VT_INT)),
            // I4, not INT: the one integer parameter the type library declares so.
            method<&ITSPK::incluirCertificado>("incluirCertificado", 0x45, in("_incluir")),
        });
        return info;
    }

protected:
    ~ITSPK() = default;
};

}  // namespace orv::tspk
