#pragma once
// The DER fragments, file extensions and folder name the time-stamp server
// builds requests and packages from: the certificate library's constants
// (certificate-library/ConstantesOidDer.h), named in this server's namespace.
//
// DER fragments are upper-case hexadecimal, two digits per byte.

#include "certificate-library/ConstantesOidDer.h"

namespace orv::tspk {

// TimeStampReq from the version to the header of the hashed message's OCTET
// STRING: INTEGER 1, MessageImprint { AlgorithmIdentifier { OID, NULL }, OCTET STRING }.
using orv::certlib::DER_PREFIXO_REQUISICAO_SHA1;
using orv::certlib::DER_PREFIXO_REQUISICAO_SHA224;
using orv::certlib::DER_PREFIXO_REQUISICAO_SHA256;
using orv::certlib::DER_PREFIXO_REQUISICAO_SHA512;
using orv::certlib::DER_SEQUENCIA;
using orv::certlib::DER_VERDADEIRO;
using orv::certlib::DER_FALSO;
using orv::certlib::DER_OID;
using orv::certlib::DER_INTEIRO_4;
using orv::certlib::DER_CONTEXTO_0;
using orv::certlib::DER_EXTENSAO_230;
using orv::certlib::DER_EXTENSAO_231;
using orv::certlib::DER_EXTENSAO_250;
using orv::certlib::EXTENSAO_TSPK;
using orv::certlib::EXTENSAO_TSR;
using orv::certlib::EXTENSAO_P7D;
using orv::certlib::EXTENSAO_TSQ;
using orv::certlib::PASTA_TEMPORARIA_TSPK;

}  // namespace orv::tspk
