#pragma once
// IAssinador: the signing interface of OrvSignerCOM's class Assinador
// (ProgID "OrvSignerCOM.Assinador"). Dual interface of ORVSIGNERCOMLib; its
// own methods start at slot 7 and their DISPIDs count from 1 in slot order.
//
// Every method returns S_OK; the outcome is the [out,retval] value: a status
// (1 success, a negative code of the server's status table), a text or a
// digest. A null BSTR counts as an empty text. Strings given back are new
// BSTRs that the caller frees; an [in,out] __assinatura is replaced (its
// incoming string is freed, as COM asks of the callee).
//
// Memory data (__mem, __original of the memory methods, __assinatura) is
// text in the object's memory data format: 0 hexadecimal (the initial one),
// 1 Base64, 2 raw text (signatures then come out as Base64).

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::signing {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class IAssinador : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{FE9B621E-FDFD-4299-B7E0-E7E753693624}");
    using BaseInterface = orv::com::IDispatch;

    // Slot 7. Attached signature (.p7s) of the file __arq, written to the
    // output path __caminho (empty: beside the document).
    virtual HRESULT assineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert, INT* status) = 0;
    // Slot 8. Adds a signer to the attached signature file __arq.
    virtual HRESULT coAssineArquivo(BSTR arq, BSTR caminho, BSTR descricao, BSTR hash, INT* status) = 0;
    // Slot 9. Attached signature of memory data; __assinatura gets the object's signature text.
    virtual HRESULT assineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinatura, INT* status) = 0;
    // Slot 10. The object's signature text: the last signature it produced.
    virtual HRESULT retorneAssinaturaMem(BSTR* retorno) = 0;
    // Slot 11. Adds a signer to an attached signature held as memory data.
    virtual HRESULT coAssineMem(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinatura, INT* status) = 0;
    // Slot 12. The signing time (UTC) of the next signature only; 1 or -30026.
    virtual HRESULT setDataHora(INT dia, INT mes, INT ano, INT hora, INT minutos, INT segundos,
                                INT milisegundos, INT* retorno) = 0;
    // Slot 13. 0, 1 or 2; another value gives -30027 and the format stays.
    virtual HRESULT setFormatoDadosMemoria(INT formato, INT* retorno) = 0;
    // Slot 14. SHA-1 of the file, 40 upper-case hexadecimal digits; empty when unreadable or empty.
    virtual HRESULT hashDoArquivo(BSTR arquivo, BSTR* retorno) = 0;
    // Slot 15. SHA-1 of the first __tamanho bytes of the text.
    virtual HRESULT hashDados(BSTR dados, INT tamanho, BSTR* retorno) = 0;
    // Slot 16. Detached signature (.p7d) of the file __arq.
    virtual HRESULT assineArquivoDetached(BSTR arq, BSTR caminho, BSTR descricao, BSTR hashCert,
                                          INT* status) = 0;
    // Slot 17. Detached signature of memory data.
    virtual HRESULT assineMemDetached(BSTR mem, BSTR descricao, BSTR hashCert, BSTR* assinatura,
                                      INT* status) = 0;
    // Slot 18. 1 puts the signer's certification path and its issuers'
    // current CRLs into every later signature; any other value turns that off. Gives 1.
    virtual HRESULT setAddCrlCaminhoCert(INT intAdicionar, INT* retorno) = 0;
    // Slot 19. Adds a signer to the detached signature file __arq over the document __original.
    virtual HRESULT coAssineArquivoDetached(BSTR arq, BSTR original, BSTR caminho, BSTR descricao,
                                            BSTR hashCert, INT* status) = 0;
    // Slot 20. Adds a signer to a detached signature held as memory data,
    // over the document __original given in the memory data format.
    virtual HRESULT coAssineMemDetached(BSTR mem, BSTR original, BSTR descricao, BSTR hashCert,
                                        BSTR* assinatura, INT* status) = 0;

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::VT_INT;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IAssinador>("IAssinador", {
            orv::com::method<&IAssinador::assineArquivo>("assineArquivo", 1, in("__arq"), in("__caminho"),
                in("__descricao"), in("__hashCert"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::coAssineArquivo>("coAssineArquivo", 2, in("__arq"), in("__caminho"),
                in("__descricao"), in("__hash"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::assineMem>("assineMem", 3, in("__mem"), in("__descricao"),
                in("__hashCert"), out("__assinatura"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::retorneAssinaturaMem>("retorneAssinaturaMem", 4, retval("__retorno")),
            orv::com::method<&IAssinador::coAssineMem>("coAssineMem", 5, in("__mem"), in("__descricao"),
                in("__hashCert"), out("__assinatura"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::setDataHora>("setDataHora", 6, in("__dia", VT_INT), in("__mes", VT_INT),
                in("__ano", VT_INT), in("__hora", VT_INT), in("__minutos", VT_INT), in("__segundos", VT_INT),
                in("__milisegundos", VT_INT), retval("__retorno", VT_INT)),
            orv::com::method<&IAssinador::setFormatoDadosMemoria>("setFormatoDadosMemoria", 7,
                in("__formato", VT_INT), retval("__retorno", VT_INT)),
            orv::com::method<&IAssinador::hashDoArquivo>("hashDoArquivo", 8, in("__arquivo"), retval("__retorno")),
            orv::com::method<&IAssinador::hashDados>("hashDados", 9, in("__dados"), in("__tamanho", VT_INT),
                retval("__retorno")),
            orv::com::method<&IAssinador::assineArquivoDetached>("assineArquivoDetached", 10, in("__arq"),
                in("__caminho"), in("__descricao"), in("__hashCert"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::assineMemDetached>("assineMemDetached", 11, in("__mem"),
                in("__descricao"), in("__hashCert"), inOut("__assinatura"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::setAddCrlCaminhoCert>("setAddCrlCaminhoCert", 12,
                in("__intAdicionar", VT_INT), retval("__retorno", VT_INT)),
            orv::com::method<&IAssinador::coAssineArquivoDetached>("coAssineArquivoDetached", 13, in("__arq"),
                in("__original"), in("__caminho"), in("__descricao"), in("__hashCert"), retval("__status", VT_INT)),
            orv::com::method<&IAssinador::coAssineMemDetached>("coAssineMemDetached", 14, in("__mem"),
                in("__original"), in("__descricao"), in("__hashCert"), inOut("__assinatura"),
                retval("__status", VT_INT)),
        });
        return info;
    }

protected:
    ~IAssinador() = default;
};

}  // namespace orv::signing
