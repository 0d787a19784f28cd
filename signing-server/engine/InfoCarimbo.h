#pragma once
// InfoCarimbo: the TSTInfo of an RFC 3161 time-stamp token, read field by
// field from its DER bytes by the codec's reader (platform/cms/TstInfo.h),
// which the time-stamp server shares. Every read is bounded by the bytes given: a field
// cut off by the end of the data, a length field of more than four bytes or a
// length that runs past the data gives -30035, never a read outside them.
//
// Serial numbers of up to 160 bits are accepted (what RFC 3161 authorities
// write: 160-bit random values), that is 20 significant bytes, plus the zero
// sign byte DER puts in front when the top bit is set; nonces of up to 20
// content bytes. The serial number is kept whole: it names the token, and a
// part of it would name another one. The nonce keeps its low 32 bits (the
// interface gives it as a 32-bit integer). Longer values are refused
// (-30049, -30048). A token without a
// nonce is accepted; the nonce then reads as all bits set.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::signing {

class InfoCarimbo {
public:
    // Walks the bytes; getStatus() gives 1 or the walk's fault. After a fault
    // the record holds no policy, imprint or time (liberar()).
    InfoCarimbo(const std::uint8_t* dados, std::int32_t tamanho);

    int getStatus() const { return status_; }
    int getVersao() const { return versao_; }
    // Dotted policy OID; empty when absent.
    std::string getPolitica() const { return politica_.value_or(std::string()); }
    // The whole serial number as unsigned decimal (its content bytes read
    // big-endian, as openssl ts shows it in hexadecimal); empty when it is 0.
    std::string getNumeroSerial() const;
    // Upper-case hexadecimal; empty when absent.
    std::string getImprint() const;
    // genTime exactly as in the token (20100616123456Z).
    std::string getHora() const { return hora_.value_or(std::string()); }
    std::uint8_t isOrdering() const { return ordering_; }
    std::uint32_t getNonce() const { return nonce_; }
    std::int32_t getAccuracySegundos() const { return segundos_; }
    std::int32_t getAccuracyMilisegundos() const { return milisegundos_; }
    std::int32_t getAccuracyMicrosegundos() const { return microsegundos_; }
    // Digest code of the imprint: 0 SHA-1, 1 SHA-256, 2 SHA-224, 3 SHA-512.
    int getAlgoritmo() const { return algoritmo_; }

private:
    int interpretar();
    void liberar();

    int versao_ = -1;
    std::optional<std::string> politica_;
    std::optional<std::vector<std::uint8_t>> imprint_;
    std::vector<std::uint8_t> serial_;  // INTEGER content bytes, most significant first
    std::optional<std::string> hora_;
    std::uint8_t ordering_ = 1;
    std::uint32_t nonce_ = 0xFFFFFFFFu;
    std::int32_t segundos_ = 0;
    std::int32_t milisegundos_ = 0;
    std::int32_t microsegundos_ = 0;
    int algoritmo_ = 0;
    std::span<const std::uint8_t> dados_;
    int status_ = 1;
};

}  // namespace orv::signing
