#pragma once
// The pure virtual declarations that both servers' Certificado interfaces
// make (OrvSignerCOM's orv::signing::ICertificado and OrvTSPKCom's
// orv::tspk::ICertificado), listed once. Each interface expands the lists in
// its own class body, so each keeps its own IID, its own type for
// `&ICertificado::metodo` and its own slots:
//
//   class ICertificado : public orv::com::IDispatch {
//   public:
//       ORV_CERTIFICADO_SLOTS_7_A_85
//       ... this interface's own slots ...
//       ORV_CERTIFICADO_REVOGACAO_E_CONTAGEM
//   };
//
// The order is the function table's: slots 7-85 of both interfaces, then
// four methods that follow each interface's own (slots 88-91 of the signing
// server's, 86-89 of the time-stamp server's). Their late-bound descriptions
// are in DescricaoCertificado.h. The expanding scope must name BSTR, INT and
// HRESULT (both interfaces' namespaces take them from orv::com).

#define ORV_CERTIFICADO_SLOTS_7_A_85 \
    virtual HRESULT inicialize(BSTR strHash) = 0;                                  /* slot 7 */ \
    virtual HRESULT finalize() = 0;                                                /* slot 8 */ \
    virtual HRESULT getDataTermino(BSTR* retornoArg) = 0;                          /* slot 9 */ \
    virtual HRESULT mostrarCertificado(INT* retornoArg) = 0;                       /* slot 10 */ \
    virtual HRESULT getIdCertificado(BSTR* retornoArg) = 0;                        /* slot 11 */ \
    virtual HRESULT getAssunto(BSTR* retornoArg) = 0;                              /* slot 12 */ \
    virtual HRESULT getAssuntoCN(BSTR* retornoArg) = 0;                            /* slot 13 */ \
    virtual HRESULT getAssuntoO(BSTR* retornoArg) = 0;                             /* slot 14 */ \
    virtual HRESULT getAssuntoOU(BSTR* retornoArg) = 0;                            /* slot 15 */ \
    virtual HRESULT getAssuntoL(BSTR* retornoArg) = 0;                             /* slot 16 */ \
    virtual HRESULT getAssuntoS(BSTR* retornoArg) = 0;                             /* slot 17 */ \
    virtual HRESULT getAssuntoC(BSTR* retornoArg) = 0;                             /* slot 18 */ \
    virtual HRESULT getAssuntoE(BSTR* retornoArg) = 0;                             /* slot 19 */ \
    virtual HRESULT getEmissor(BSTR* retornoArg) = 0;                              /* slot 20 */ \
    virtual HRESULT getEmissorCN(BSTR* retornoArg) = 0;                            /* slot 21 */ \
    virtual HRESULT getEmissorO(BSTR* retornoArg) = 0;                             /* slot 22 */ \
    virtual HRESULT getEmissorOU(BSTR* retornoArg) = 0;                            /* slot 23 */ \
    virtual HRESULT getEmissorL(BSTR* retornoArg) = 0;                             /* slot 24 */ \
    virtual HRESULT getEmissorS(BSTR* retornoArg) = 0;                             /* slot 25 */ \
    virtual HRESULT getEmissorC(BSTR* retornoArg) = 0;                             /* slot 26 */ \
    virtual HRESULT getEmissorE(BSTR* retornoArg) = 0;                             /* slot 27 */ \
    virtual HRESULT getNumeroSerial(BSTR* retornoArg) = 0;                         /* slot 28 */ \
    virtual HRESULT getDataInicio(BSTR* retornoArg) = 0;                           /* slot 29 */ \
    virtual HRESULT existeExtensao(BSTR OID, orv::com::LONG* retornoArg) = 0;      /* slot 30 */ \
    virtual HRESULT existeFinalidade(BSTR OID, orv::com::LONG* retornoArg) = 0;    /* slot 31 */ \
    virtual HRESULT existeUsoChave(BSTR OID, orv::com::LONG* retornoArg) = 0;      /* slot 32 */ \
    virtual HRESULT baixarCRL(INT* retornoArg) = 0;                                /* slot 33 */ \
    virtual HRESULT existeCRL(INT* retornoArg) = 0;                                /* slot 34 */ \
    virtual HRESULT verificarCRL(INT* retornoArg) = 0;                             /* slot 35 */ \
    virtual HRESULT verificarValidade(INT* retornoArg) = 0;                        /* slot 36 */ \
    virtual HRESULT status(INT* retornoArg) = 0;                                   /* slot 37 */ \
    virtual HRESULT getCountCRL(INT* retornoArg) = 0;                              /* slot 38 */ \
    virtual HRESULT getCountUsoChaves(INT* retornoArg) = 0;                        /* slot 39 */ \
    virtual HRESULT getCountFinalidades(INT* retornoArg) = 0;                      /* slot 40 */ \
    virtual HRESULT getCountExtensoes(INT* retornoArg) = 0;                        /* slot 41 */ \
    virtual HRESULT getEndCRL(INT posicao, BSTR* retornoArg) = 0;                  /* slot 42 */ \
    virtual HRESULT getUsoChaves(INT posicao, BSTR* retornoArg) = 0;               /* slot 43 */ \
    virtual HRESULT getFinalidades(INT posicao, BSTR* retornoArg) = 0;             /* slot 44 */ \
    virtual HRESULT getExtensaoValor(INT posicao, BSTR* retornoArg) = 0;           /* slot 45 */ \
    virtual HRESULT getExtensaoOID(INT posicao, BSTR* retornoArg) = 0;             /* slot 46 */ \
    virtual HRESULT getExtensaoCritica(INT posicao, INT* retornoArg) = 0;          /* slot 47 */ \
    virtual HRESULT getCountCertificadosCadeia(INT* retornoArg) = 0;               /* slot 48 */ \
    virtual HRESULT getStatusCadeiaCertificacao(INT posicao, INT* retornoArg) = 0; /* slot 49 */ \
    virtual HRESULT getErrorCadeiaCertificacao(INT posicao, INT* retornoArg) = 0;  /* slot 50 */ \
    virtual HRESULT getHashCadeiaCertificacao(INT posicao, BSTR* retornoArg) = 0;  /* slot 51 */ \
    virtual HRESULT verificarCadeiaCertificacao(INT* retornoArg) = 0;              /* slot 52 */ \
    virtual HRESULT existeChavePrivada(orv::com::LONG* _retorno) = 0;              /* slot 53 */ \
    virtual HRESULT setSenhaProxy(BSTR senha, INT* retornoArg) = 0;                /* slot 54 */ \
    virtual HRESULT setLoginProxy(BSTR login, INT* retornoArg) = 0;                /* slot 55 */ \
    virtual HRESULT getCPF(BSTR* retornoArg) = 0;                                  /* slot 56 */ \
    virtual HRESULT getRG(BSTR* retornoArg) = 0;                                   /* slot 57 */ \
    virtual HRESULT getDataNascimentoTitular(BSTR* retornoArg) = 0;                /* slot 58 */ \
    virtual HRESULT getNIS(BSTR* retornoArg) = 0;                                  /* slot 59 */ \
    virtual HRESULT getOrgaoExpedidor(BSTR* retornoArg) = 0;                       /* slot 60 */ \
    virtual HRESULT getCEIPF(BSTR* retornoArg) = 0;                                /* slot 61 */ \
    virtual HRESULT getCEIPJ(BSTR* retornoArg) = 0;                                /* slot 62 */ \
    virtual HRESULT getCNPJ(BSTR* retornoArg) = 0;                                 /* slot 63 */ \
    virtual HRESULT getNomeResponsavel(BSTR* retornoArg) = 0;                      /* slot 64 */ \
    virtual HRESULT getTituloEleitor(BSTR* retornoArg) = 0;                        /* slot 65 */ \
    virtual HRESULT getZonaEleitoral(BSTR* retornoArg) = 0;                        /* slot 66 */ \
    virtual HRESULT getSecaoEleitoral(BSTR* retornoArg) = 0;                       /* slot 67 */ \
    virtual HRESULT getMunicipioUF(BSTR* retornoArg) = 0;                          /* slot 68 */ \
    virtual HRESULT getCountPoliticas(INT* retornoArg) = 0;                        /* slot 69 */ \
    virtual HRESULT getPoliticaOID(INT posicao, BSTR* retornoArg) = 0;             /* slot 70 */ \
    virtual HRESULT getPoliticaCPS(INT posicao, BSTR* retornoArg) = 0;             /* slot 71 */ \
    virtual HRESULT InicializeCertBase64(BSTR strCert64) = 0;                      /* slot 72 */ \
    virtual HRESULT getRFC822Name(BSTR* retornoArg) = 0;                           /* slot 73 */ \
    virtual HRESULT setDataVerifica(BSTR dataVerifica, INT* retornoArg) = 0;       /* slot 74 */ \
    virtual HRESULT getUsoExtendidoChaves(INT posicao, BSTR* retornoArg) = 0;      /* slot 75 */ \
    virtual HRESULT getCountUsoExtendidoChaves(INT* retornoArg) = 0;               /* slot 76 */ \
    virtual HRESULT isAC(INT* retornoArg) = 0;                                     /* slot 77 */ \
    virtual HRESULT isRestricaoCaminho(INT* retornoArg) = 0;                       /* slot 78 */ \
    virtual HRESULT getTamanhoRestricaoCaminho(INT* retornoArg) = 0;               /* slot 79 */ \
    virtual HRESULT getTipoICPBrasil(INT* retornoArg) = 0;                         /* slot 80 */ \
    virtual HRESULT getHashIdentificadorAutoridade(BSTR* retornoArg) = 0;          /* slot 81 */ \
    virtual HRESULT getCountAssuntoOU(INT* retorno) = 0;                           /* slot 82 */ \
    virtual HRESULT getMultiplosAssuntoOU(INT indiceArg, BSTR* retornoArg) = 0;    /* slot 83 */ \
    virtual HRESULT getCountEmissorOU(INT* retornoArg) = 0;                        /* slot 84 */ \
    virtual HRESULT getMultiplosEmissorOU(INT indiceArg, BSTR* retornoArg) = 0;    /* slot 85 */

#define ORV_CERTIFICADO_REVOGACAO_E_CONTAGEM \
    virtual HRESULT getMotivoRevogacao(BSTR* retornoArg) = 0;                      \
    virtual HRESULT getDataRevogacao(BSTR* retornoArg) = 0;                        \
    virtual HRESULT isAutoAssinada(orv::com::LONG* _retorno) = 0;                  \
    virtual HRESULT getCountEndCRL(INT* quantidade) = 0;
