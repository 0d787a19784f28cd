/*
 * Declares the library's named constants: DER fragments as upper-case hexadecimal, file extensions
 * and a folder name used for time-stamp work, and dotted object identifiers grouped by arc. Each
 * is an inline constexpr std::string_view, so there is one definition across all translation units
 * and no work at run time. TABELA_CONSTANTES_OID_DER pairs 133 of them with their source names:
 * the DER, extension and folder entries first, then the OIDs in declaration order. The dotted
 * values have the same form oidParaTexto produces, so a decoded OID compares with == directly.
 */
#pragma once
// The library's vocabulary of algorithm identifiers and object identifiers.
// Code that meets an AlgorithmIdentifier or an OID compares it with one of
// these by name rather than spelling the value out.
//
// DER fragments are upper-case hexadecimal, two digits per byte and no
// separators: the form binarioParaHex writes, so a DER walker working on
// hexadecimal text compares them with a plain equality. OIDs are dotted text.
//
// Every constant is a literal, so data() is also a zero-terminated C string.
// The system's private arc is 1.3.6.1.4.1.13579 (DER content 2B06010401EA0B).
//
// Not here on purpose: the ICP-Brasil arcs (2.16.76.1.x), the X.509 extension
// arcs (2.5.29.x) and the X.500 attribute types (2.5.4.x); code that needs one
// spells it where it uses it.

#include <array>
#include <cstddef>
#include <string_view>

namespace orv::certlib {

// --- DER fragments, file extensions and folder used around time-stamp requests and packages
// AlgorithmIdentifier content: SHA-1 (1.3.14.3.2.26), NULL
inline constexpr std::string_view DER_ALGORITMO_SHA1 = "06052B0E03021A0500";
// SHA-224 (2.16.840.1.101.3.4.2.4), NULL
inline constexpr std::string_view DER_ALGORITMO_SHA224 = "06096086480165030402040500";
// SHA-256 (2.16.840.1.101.3.4.2.1), NULL
inline constexpr std::string_view DER_ALGORITMO_SHA256 = "06096086480165030402010500";
// SHA-512 (2.16.840.1.101.3.4.2.3), NULL
inline constexpr std::string_view DER_ALGORITMO_SHA512 = "06096086480165030402030500";
// SEQUENCE tag
inline constexpr std::string_view DER_SEQUENCIA = "30";
// TimeStampReq from the version to the hash: INTEGER 1, MessageImprint (SHA-1), OCTET STRING header of 20 bytes; the hash follows
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA1 = "0201013021300906052B0E03021A05000414";
// The same with SHA-224 (2.16.840.1.101.3.4.2.4), 28 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA224 = "020101302D300D06096086480165030402040500041C";
// The same with SHA-256 (2.16.840.1.101.3.4.2.1), 32 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA256 = "0201013031300D060960864801650304020105000420";
// The same with SHA-512 (2.16.840.1.101.3.4.2.3), 64 bytes
inline constexpr std::string_view DER_PREFIXO_REQUISICAO_SHA512 = "0201013051300D060960864801650304020305000440";
// BOOLEAN TRUE (certReq)
inline constexpr std::string_view DER_VERDADEIRO = "0101FF";
// certReq FALSE, written out (authorities that read the private extensions expect it)
inline constexpr std::string_view DER_FALSO = "010100";
// OBJECT IDENTIFIER tag
inline constexpr std::string_view DER_OID = "06";
// INTEGER tag, length 4
inline constexpr std::string_view DER_INTEIRO_4 = "0204";
// context-specific constructed [0]
inline constexpr std::string_view DER_CONTEXTO_0 = "A0";
// OID 1.3.6.1.4.1.13579.2.3.0, then the OCTET STRING tag of the value
inline constexpr std::string_view DER_EXTENSAO_230 = "060A2B06010401EA0B02030004";
// OID 1.3.6.1.4.1.13579.2.3.1, then the OCTET STRING tag of the value
inline constexpr std::string_view DER_EXTENSAO_231 = "060A2B06010401EA0B02030104";
// SEQUENCE (long-form length 0x10): OID 1.3.6.1.4.1.13579.2.5.0, OCTET STRING (long-form length 1) 01
inline constexpr std::string_view DER_EXTENSAO_250 = "308110060A2B06010401EA0B02050004810101";
// time-stamp package
inline constexpr std::string_view EXTENSAO_TSPK = ".tspk";
// time-stamp response
inline constexpr std::string_view EXTENSAO_TSR = ".tsr";
// detached signature
inline constexpr std::string_view EXTENSAO_P7D = ".p7d";
// time-stamp query
inline constexpr std::string_view EXTENSAO_TSQ = ".tsq";
// temporary working folder; ends in one backslash
inline constexpr std::string_view PASTA_TEMPORARIA_TSPK = "ORV_temp_TSPK\\";

// --- Object identifiers

// RSA and PKCS arcs
inline constexpr std::string_view OID_RSA = "1.2.840.113549";
// Each child arc spells out its parent's full text rather than building on OID_RSA, so editing a
// parent does not change its children. A parent/child test by prefix must include the following
// dot. Otherwise "1.2.840.113549.1.1" (OID_PKCS_1) also matches "1.2.840.113549.1.10"
// (OID_PKCS_10).
inline constexpr std::string_view OID_PKCS = "1.2.840.113549.1";
// Arc 2 under OID_RSA. OID_RSA_MD5 further down is its only child here.
inline constexpr std::string_view OID_RSA_HASH = "1.2.840.113549.2";
// Arc 3 under OID_RSA, the parent of the four encryption-algorithm constants in the RC2 to RC5
// group.
inline constexpr std::string_view OID_RSA_ENCRYPT = "1.2.840.113549.3";
// Parent of OID_RSA_RSA and of the digest-with-RSA identifiers, which add arcs 1 to 5.
inline constexpr std::string_view OID_PKCS_1 = "1.2.840.113549.1.1";
inline constexpr std::string_view OID_PKCS_2 = "1.2.840.113549.1.2";
// Parent of OID_RSA_DH, which adds arc 1.
inline constexpr std::string_view OID_PKCS_3 = "1.2.840.113549.1.3";
inline constexpr std::string_view OID_PKCS_4 = "1.2.840.113549.1.4";
inline constexpr std::string_view OID_PKCS_5 = "1.2.840.113549.1.5";
inline constexpr std::string_view OID_PKCS_6 = "1.2.840.113549.1.6";
// Parent of the content-type constants, which add arcs 1 to 6.
inline constexpr std::string_view OID_PKCS_7 = "1.2.840.113549.1.7";
inline constexpr std::string_view OID_PKCS_8 = "1.2.840.113549.1.8";
// Parent of the attribute constants, which add arcs 1 to 9 and 15.
inline constexpr std::string_view OID_PKCS_9 = "1.2.840.113549.1.9";
inline constexpr std::string_view OID_PKCS_10 = "1.2.840.113549.1.10";
// No constant holds arc 11, so OID_PKCS_12 directly follows OID_PKCS_10.
inline constexpr std::string_view OID_PKCS_12 = "1.2.840.113549.1.12";

// Digest identifiers (the first two equal OID_RSA_MD2RSA and OID_RSA_MD4RSA)
inline constexpr std::string_view OID_RSA_MD2 = "1.2.840.113549.1.1.2";
inline constexpr std::string_view OID_RSA_MD4 = "1.2.840.113549.1.1.3";
// This arc sits under OID_RSA_HASH, while MD2 and MD4 sit under OID_PKCS_1.
inline constexpr std::string_view OID_RSA_MD5 = "1.2.840.113549.2.5";

// PKCS#1
inline constexpr std::string_view OID_RSA_RSA = "1.2.840.113549.1.1.1";
inline constexpr std::string_view OID_RSA_MD2RSA = "1.2.840.113549.1.1.2";
inline constexpr std::string_view OID_RSA_MD4RSA = "1.2.840.113549.1.1.3";
inline constexpr std::string_view OID_RSA_MD5RSA = "1.2.840.113549.1.1.4";
inline constexpr std::string_view OID_RSA_SHA1RSA = "1.2.840.113549.1.1.5";
// This has the same text as OID_RSA_SHA1RSA. In the table that name comes first, so a
// value-to-name lookup that stops at the first match never returns this one.
inline constexpr std::string_view OID_RSA_SHA1RSA_2 = "1.2.840.113549.1.1.5";

// PKCS#3
inline constexpr std::string_view OID_RSA_DH = "1.2.840.113549.1.3.1";

// PKCS#7 content types
inline constexpr std::string_view OID_RSA_DATA = "1.2.840.113549.1.7.1";
inline constexpr std::string_view OID_RSA_SIGNED_DATA = "1.2.840.113549.1.7.2";
inline constexpr std::string_view OID_RSA_ENVELOPED_DATA = "1.2.840.113549.1.7.3";
inline constexpr std::string_view OID_RSA_SIGN_ENV_DATA = "1.2.840.113549.1.7.4";
inline constexpr std::string_view OID_RSA_DIGESTED_DATA = "1.2.840.113549.1.7.5";
// This has the same text as OID_RSA_DIGESTED_DATA, which comes first in the table. A lookup by
// value therefore meets the digested-data name.
inline constexpr std::string_view OID_RSA_HASHED_DATA = "1.2.840.113549.1.7.5";
inline constexpr std::string_view OID_RSA_ENCRYPTED_DATA = "1.2.840.113549.1.7.6";

// PKCS#9 attributes
inline constexpr std::string_view OID_RSA_EMAIL_ADDR = "1.2.840.113549.1.9.1";
// Arcs 2 to 9 continue from OID_RSA_EMAIL_ADDR. No constant covers arcs 10 to 14.
inline constexpr std::string_view OID_RSA_UNSTRUCT_NAME = "1.2.840.113549.1.9.2";
inline constexpr std::string_view OID_RSA_CONTENT_TYPE = "1.2.840.113549.1.9.3";
inline constexpr std::string_view OID_RSA_MESSAGE_DIGEST = "1.2.840.113549.1.9.4";
inline constexpr std::string_view OID_RSA_SIGNING_TIME = "1.2.840.113549.1.9.5";
inline constexpr std::string_view OID_RSA_COUNTER_SIGN = "1.2.840.113549.1.9.6";
inline constexpr std::string_view OID_RSA_CHALLENGE_PWD = "1.2.840.113549.1.9.7";
inline constexpr std::string_view OID_RSA_UNSTRUCT_ADDR = "1.2.840.113549.1.9.8";
inline constexpr std::string_view OID_RSA_EXT_CERT_ATTRS = "1.2.840.113549.1.9.9";
inline constexpr std::string_view OID_RSA_SMIME_CAPABILITIES = "1.2.840.113549.1.9.15";
// One level below OID_RSA_SMIME_CAPABILITIES (arc 1 under it), so a prefix test for that attribute
// with a trailing dot also matches this value.
inline constexpr std::string_view OID_RSA_PREFER_SIGNED_DATA = "1.2.840.113549.1.9.15.1";

// RSA encryption algorithms
inline constexpr std::string_view OID_RSA_RC2CBC = "1.2.840.113549.3.2";
// These add arcs 2, 4, 7 and 9 under OID_RSA_ENCRYPT.
inline constexpr std::string_view OID_RSA_RC4 = "1.2.840.113549.3.4";
inline constexpr std::string_view OID_RSA_DES_EDE3_CBC = "1.2.840.113549.3.7";
inline constexpr std::string_view OID_RSA_RC5_CBCPAD = "1.2.840.113549.3.9";

// ANSI X9.42
inline constexpr std::string_view OID_ANSI_X942 = "1.2.840.10046";
// Two arcs (2.1) below OID_ANSI_X942.
inline constexpr std::string_view OID_ANSI_X942_DH = "1.2.840.10046.2.1";

// ANSI X9.57
inline constexpr std::string_view OID_X957 = "1.2.840.10040";
// Both sit two arcs below OID_X957: 4.1 here and 4.3 next.
inline constexpr std::string_view OID_X957_DSA = "1.2.840.10040.4.1";
inline constexpr std::string_view OID_X957_SHA1DSA = "1.2.840.10040.4.3";

// X.500 algorithms
inline constexpr std::string_view OID_DS = "2.5";
// Arc 8 under OID_DS. The next three constants add arcs 1 to 3 to it.
inline constexpr std::string_view OID_DSALG = "2.5.8";
inline constexpr std::string_view OID_DSALG_CRPT = "2.5.8.1";
inline constexpr std::string_view OID_DSALG_HASH = "2.5.8.2";
inline constexpr std::string_view OID_DSALG_SIGN = "2.5.8.3";
// One level below OID_DSALG_CRPT, not directly under OID_DSALG.
inline constexpr std::string_view OID_DSALG_RSA = "2.5.8.1.1";

// OIW security algorithms (no constant for arc 5)
inline constexpr std::string_view OID_OIW = "1.3.14";
// Two arcs (3.2) below OID_OIW. Each numbered constant that follows adds one arc, whose number
// matches its name.
inline constexpr std::string_view OID_OIWSEC = "1.3.14.3.2";
inline constexpr std::string_view OID_OIWSEC_2 = "1.3.14.3.2.2";
inline constexpr std::string_view OID_OIWSEC_3 = "1.3.14.3.2.3";
inline constexpr std::string_view OID_OIWSEC_4 = "1.3.14.3.2.4";
inline constexpr std::string_view OID_OIWSEC_6 = "1.3.14.3.2.6";
inline constexpr std::string_view OID_OIWSEC_7 = "1.3.14.3.2.7";
inline constexpr std::string_view OID_OIWSEC_8 = "1.3.14.3.2.8";
inline constexpr std::string_view OID_OIWSEC_9 = "1.3.14.3.2.9";
inline constexpr std::string_view OID_OIWSEC_10 = "1.3.14.3.2.10";
inline constexpr std::string_view OID_OIWSEC_11 = "1.3.14.3.2.11";
inline constexpr std::string_view OID_OIWSEC_12 = "1.3.14.3.2.12";
inline constexpr std::string_view OID_OIWSEC_13 = "1.3.14.3.2.13";
inline constexpr std::string_view OID_OIWSEC_14 = "1.3.14.3.2.14";
inline constexpr std::string_view OID_OIWSEC_15 = "1.3.14.3.2.15";
inline constexpr std::string_view OID_OIWSEC_16 = "1.3.14.3.2.16";
inline constexpr std::string_view OID_OIWSEC_17 = "1.3.14.3.2.17";
inline constexpr std::string_view OID_OIWSEC_18 = "1.3.14.3.2.18";
inline constexpr std::string_view OID_OIWSEC_19 = "1.3.14.3.2.19";
inline constexpr std::string_view OID_OIWSEC_20 = "1.3.14.3.2.20";
inline constexpr std::string_view OID_OIWSEC_21 = "1.3.14.3.2.21";
inline constexpr std::string_view OID_OIWSEC_22 = "1.3.14.3.2.22";
inline constexpr std::string_view OID_OIWSEC_23 = "1.3.14.3.2.23";
inline constexpr std::string_view OID_OIWSEC_24 = "1.3.14.3.2.24";
inline constexpr std::string_view OID_OIWSEC_25 = "1.3.14.3.2.25";
// Same dotted text as the SHA-1 arc named in the comment of DER_ALGORITMO_SHA1. The OID inside
// that fragment, decoded by oidParaTexto, compares equal to this.
inline constexpr std::string_view OID_OIWSEC_26 = "1.3.14.3.2.26";
inline constexpr std::string_view OID_OIWSEC_27 = "1.3.14.3.2.27";
inline constexpr std::string_view OID_OIWSEC_28 = "1.3.14.3.2.28";
inline constexpr std::string_view OID_OIWSEC_29 = "1.3.14.3.2.29";

// OIW directory algorithms
inline constexpr std::string_view OID_OIWDIR = "1.3.14.7.2";
// These three add arcs 1 to 3 under OID_OIWDIR.
inline constexpr std::string_view OID_OIWDIR_CRPT = "1.3.14.7.2.1";
inline constexpr std::string_view OID_OIWDIR_HASH = "1.3.14.7.2.2";
inline constexpr std::string_view OID_OIWDIR_SIGN = "1.3.14.7.2.3";
// One level deeper: OID_OIWDIR_MD2 is arc 1 under OID_OIWDIR_HASH, and the next is arc 1 under
// OID_OIWDIR_SIGN.
inline constexpr std::string_view OID_OIWDIR_MD2 = "1.3.14.7.2.2.1";
inline constexpr std::string_view OID_OIWDIR_MD2RSA = "1.3.14.7.2.3.1";

// INFOSEC algorithms (no constant for arc 1)
inline constexpr std::string_view OID_INFOSEC = "2.16.840.1.101.2.1";
// The number in each name is the last arc, but these sit under 2.16.840.1.101.2.1.1, one arc below
// OID_INFOSEC. So OID_INFOSEC followed by ".2" is not OID_INFOSEC_2.
inline constexpr std::string_view OID_INFOSEC_2 = "2.16.840.1.101.2.1.1.2";
inline constexpr std::string_view OID_INFOSEC_3 = "2.16.840.1.101.2.1.1.3";
inline constexpr std::string_view OID_INFOSEC_4 = "2.16.840.1.101.2.1.1.4";
inline constexpr std::string_view OID_INFOSEC_5 = "2.16.840.1.101.2.1.1.5";
inline constexpr std::string_view OID_INFOSEC_6 = "2.16.840.1.101.2.1.1.6";
inline constexpr std::string_view OID_INFOSEC_7 = "2.16.840.1.101.2.1.1.7";
inline constexpr std::string_view OID_INFOSEC_8 = "2.16.840.1.101.2.1.1.8";
inline constexpr std::string_view OID_INFOSEC_9 = "2.16.840.1.101.2.1.1.9";
inline constexpr std::string_view OID_INFOSEC_10 = "2.16.840.1.101.2.1.1.10";
inline constexpr std::string_view OID_INFOSEC_11 = "2.16.840.1.101.2.1.1.11";
inline constexpr std::string_view OID_INFOSEC_12 = "2.16.840.1.101.2.1.1.12";
inline constexpr std::string_view OID_INFOSEC_13 = "2.16.840.1.101.2.1.1.13";
inline constexpr std::string_view OID_INFOSEC_14 = "2.16.840.1.101.2.1.1.14";
inline constexpr std::string_view OID_INFOSEC_15 = "2.16.840.1.101.2.1.1.15";
inline constexpr std::string_view OID_INFOSEC_16 = "2.16.840.1.101.2.1.1.16";
inline constexpr std::string_view OID_INFOSEC_17 = "2.16.840.1.101.2.1.1.17";
inline constexpr std::string_view OID_INFOSEC_18 = "2.16.840.1.101.2.1.1.18";
inline constexpr std::string_view OID_INFOSEC_19 = "2.16.840.1.101.2.1.1.19";
inline constexpr std::string_view OID_INFOSEC_20 = "2.16.840.1.101.2.1.1.20";
inline constexpr std::string_view OID_INFOSEC_21 = "2.16.840.1.101.2.1.1.21";

// PKIX
inline constexpr std::string_view OID_PKIX_NO_SIGNATURE = "1.3.6.1.5.5.7.6.2";

// Every constant above, in its order, with its name: for code that lists or
// looks up the vocabulary (and for the tests that check it).
struct ConstanteNomeada {
    // The constant's identifier, spelled exactly as in the source, so a lookup by name must use
    // that spelling and case.
    std::string_view nome;
    // A copy of the constant's view that points at the same literal. Equal values under different
    // names, such as the two SHA-1-with-RSA entries, stay separate entries.
    std::string_view valor;
};

// The DER fragments, extensions and folder fill indexes 0 to 17, and the OID entries start at
// index 18. Code that splits the table at this count depends on that order, so a new DER entry
// belongs before the first OID, and this count must rise with it.
inline constexpr std::size_t NUMERO_CONSTANTES_DER = 18;  // the first entries of the table
// The size in the type must match the number of initializers. More is a compile error, while fewer
// would value-initialize the trailing entries as empty name and value views. Of the 133 entries,
// 18 are DER and file entries and 115 are OIDs.
inline constexpr std::array<ConstanteNomeada, 133> TABELA_CONSTANTES_OID_DER = {{
    {"DER_ALGORITMO_SHA1", DER_ALGORITMO_SHA1},
    {"DER_ALGORITMO_SHA224", DER_ALGORITMO_SHA224},
    {"DER_ALGORITMO_SHA256", DER_ALGORITMO_SHA256},
    {"DER_ALGORITMO_SHA512", DER_ALGORITMO_SHA512},
    {"DER_SEQUENCIA", DER_SEQUENCIA},
    {"DER_PREFIXO_REQUISICAO_SHA1", DER_PREFIXO_REQUISICAO_SHA1},
    {"DER_VERDADEIRO", DER_VERDADEIRO},
    {"DER_OID", DER_OID},
    {"DER_INTEIRO_4", DER_INTEIRO_4},
    {"DER_CONTEXTO_0", DER_CONTEXTO_0},
    {"DER_EXTENSAO_230", DER_EXTENSAO_230},
    {"DER_EXTENSAO_231", DER_EXTENSAO_231},
    {"DER_EXTENSAO_250", DER_EXTENSAO_250},
    {"EXTENSAO_TSPK", EXTENSAO_TSPK},
    {"EXTENSAO_TSR", EXTENSAO_TSR},
    {"EXTENSAO_P7D", EXTENSAO_P7D},
    {"EXTENSAO_TSQ", EXTENSAO_TSQ},
    {"PASTA_TEMPORARIA_TSPK", PASTA_TEMPORARIA_TSPK},
    {"OID_RSA", OID_RSA},
    {"OID_PKCS", OID_PKCS},
    {"OID_RSA_HASH", OID_RSA_HASH},
    {"OID_RSA_ENCRYPT", OID_RSA_ENCRYPT},
    {"OID_PKCS_1", OID_PKCS_1},
    {"OID_PKCS_2", OID_PKCS_2},
    {"OID_PKCS_3", OID_PKCS_3},
    {"OID_PKCS_4", OID_PKCS_4},
    {"OID_PKCS_5", OID_PKCS_5},
    {"OID_PKCS_6", OID_PKCS_6},
    {"OID_PKCS_7", OID_PKCS_7},
    {"OID_PKCS_8", OID_PKCS_8},
    {"OID_PKCS_9", OID_PKCS_9},
    {"OID_PKCS_10", OID_PKCS_10},
    {"OID_PKCS_12", OID_PKCS_12},
    {"OID_RSA_MD2", OID_RSA_MD2},
    {"OID_RSA_MD4", OID_RSA_MD4},
    {"OID_RSA_MD5", OID_RSA_MD5},
    {"OID_RSA_RSA", OID_RSA_RSA},
    {"OID_RSA_MD2RSA", OID_RSA_MD2RSA},
    {"OID_RSA_MD4RSA", OID_RSA_MD4RSA},
    {"OID_RSA_MD5RSA", OID_RSA_MD5RSA},
    {"OID_RSA_SHA1RSA", OID_RSA_SHA1RSA},
    {"OID_RSA_SHA1RSA_2", OID_RSA_SHA1RSA_2},
    {"OID_RSA_DH", OID_RSA_DH},
    {"OID_RSA_DATA", OID_RSA_DATA},
    {"OID_RSA_SIGNED_DATA", OID_RSA_SIGNED_DATA},
    {"OID_RSA_ENVELOPED_DATA", OID_RSA_ENVELOPED_DATA},
    {"OID_RSA_SIGN_ENV_DATA", OID_RSA_SIGN_ENV_DATA},
    {"OID_RSA_DIGESTED_DATA", OID_RSA_DIGESTED_DATA},
    {"OID_RSA_HASHED_DATA", OID_RSA_HASHED_DATA},
    {"OID_RSA_ENCRYPTED_DATA", OID_RSA_ENCRYPTED_DATA},
    {"OID_RSA_EMAIL_ADDR", OID_RSA_EMAIL_ADDR},
    {"OID_RSA_UNSTRUCT_NAME", OID_RSA_UNSTRUCT_NAME},
    {"OID_RSA_CONTENT_TYPE", OID_RSA_CONTENT_TYPE},
    {"OID_RSA_MESSAGE_DIGEST", OID_RSA_MESSAGE_DIGEST},
    {"OID_RSA_SIGNING_TIME", OID_RSA_SIGNING_TIME},
    {"OID_RSA_COUNTER_SIGN", OID_RSA_COUNTER_SIGN},
    {"OID_RSA_CHALLENGE_PWD", OID_RSA_CHALLENGE_PWD},
    {"OID_RSA_UNSTRUCT_ADDR", OID_RSA_UNSTRUCT_ADDR},
    {"OID_RSA_EXT_CERT_ATTRS", OID_RSA_EXT_CERT_ATTRS},
    {"OID_RSA_SMIME_CAPABILITIES", OID_RSA_SMIME_CAPABILITIES},
    {"OID_RSA_PREFER_SIGNED_DATA", OID_RSA_PREFER_SIGNED_DATA},
    {"OID_RSA_RC2CBC", OID_RSA_RC2CBC},
    {"OID_RSA_RC4", OID_RSA_RC4},
    {"OID_RSA_DES_EDE3_CBC", OID_RSA_DES_EDE3_CBC},
    {"OID_RSA_RC5_CBCPAD", OID_RSA_RC5_CBCPAD},
    {"OID_ANSI_X942", OID_ANSI_X942},
    {"OID_ANSI_X942_DH", OID_ANSI_X942_DH},
    {"OID_X957", OID_X957},
    {"OID_X957_DSA", OID_X957_DSA},
    {"OID_X957_SHA1DSA", OID_X957_SHA1DSA},
    {"OID_DS", OID_DS},
    {"OID_DSALG", OID_DSALG},
    {"OID_DSALG_CRPT", OID_DSALG_CRPT},
    {"OID_DSALG_HASH", OID_DSALG_HASH},
    {"OID_DSALG_SIGN", OID_DSALG_SIGN},
    {"OID_DSALG_RSA", OID_DSALG_RSA},
    {"OID_OIW", OID_OIW},
    {"OID_OIWSEC", OID_OIWSEC},
    {"OID_OIWSEC_2", OID_OIWSEC_2},
    {"OID_OIWSEC_3", OID_OIWSEC_3},
    {"OID_OIWSEC_4", OID_OIWSEC_4},
    {"OID_OIWSEC_6", OID_OIWSEC_6},
    {"OID_OIWSEC_7", OID_OIWSEC_7},
    {"OID_OIWSEC_8", OID_OIWSEC_8},
    {"OID_OIWSEC_9", OID_OIWSEC_9},
    {"OID_OIWSEC_10", OID_OIWSEC_10},
    {"OID_OIWSEC_11", OID_OIWSEC_11},
    {"OID_OIWSEC_12", OID_OIWSEC_12},
    {"OID_OIWSEC_13", OID_OIWSEC_13},
    {"OID_OIWSEC_14", OID_OIWSEC_14},
    {"OID_OIWSEC_15", OID_OIWSEC_15},
    {"OID_OIWSEC_16", OID_OIWSEC_16},
    {"OID_OIWSEC_17", OID_OIWSEC_17},
    {"OID_OIWSEC_18", OID_OIWSEC_18},
    {"OID_OIWSEC_19", OID_OIWSEC_19},
    {"OID_OIWSEC_20", OID_OIWSEC_20},
    {"OID_OIWSEC_21", OID_OIWSEC_21},
    {"OID_OIWSEC_22", OID_OIWSEC_22},
    {"OID_OIWSEC_23", OID_OIWSEC_23},
    {"OID_OIWSEC_24", OID_OIWSEC_24},
    {"OID_OIWSEC_25", OID_OIWSEC_25},
    {"OID_OIWSEC_26", OID_OIWSEC_26},
    {"OID_OIWSEC_27", OID_OIWSEC_27},
    {"OID_OIWSEC_28", OID_OIWSEC_28},
    {"OID_OIWSEC_29", OID_OIWSEC_29},
    {"OID_OIWDIR", OID_OIWDIR},
    {"OID_OIWDIR_CRPT", OID_OIWDIR_CRPT},
    {"OID_OIWDIR_HASH", OID_OIWDIR_HASH},
    {"OID_OIWDIR_SIGN", OID_OIWDIR_SIGN},
    {"OID_OIWDIR_MD2", OID_OIWDIR_MD2},
    {"OID_OIWDIR_MD2RSA", OID_OIWDIR_MD2RSA},
    {"OID_INFOSEC", OID_INFOSEC},
    {"OID_INFOSEC_2", OID_INFOSEC_2},
    {"OID_INFOSEC_3", OID_INFOSEC_3},
    {"OID_INFOSEC_4", OID_INFOSEC_4},
    {"OID_INFOSEC_5", OID_INFOSEC_5},
    {"OID_INFOSEC_6", OID_INFOSEC_6},
    {"OID_INFOSEC_7", OID_INFOSEC_7},
    {"OID_INFOSEC_8", OID_INFOSEC_8},
    {"OID_INFOSEC_9", OID_INFOSEC_9},
    {"OID_INFOSEC_10", OID_INFOSEC_10},
    {"OID_INFOSEC_11", OID_INFOSEC_11},
    {"OID_INFOSEC_12", OID_INFOSEC_12},
    {"OID_INFOSEC_13", OID_INFOSEC_13},
    {"OID_INFOSEC_14", OID_INFOSEC_14},
    {"OID_INFOSEC_15", OID_INFOSEC_15},
    {"OID_INFOSEC_16", OID_INFOSEC_16},
    {"OID_INFOSEC_17", OID_INFOSEC_17},
    {"OID_INFOSEC_18", OID_INFOSEC_18},
    {"OID_INFOSEC_19", OID_INFOSEC_19},
    {"OID_INFOSEC_20", OID_INFOSEC_20},
    {"OID_INFOSEC_21", OID_INFOSEC_21},
    {"OID_PKIX_NO_SIGNATURE", OID_PKIX_NO_SIGNATURE},
}};

}  // namespace orv::certlib
