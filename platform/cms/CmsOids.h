/*
 * Dotted-text object identifiers for the content types, the signed attributes and the public-key
 * algorithms that the codec reads or writes.
 */
#pragma once
// Object identifiers the codec itself reads or writes, as dotted text.

namespace orv::cms::oids {

inline constexpr const char* kData = "1.2.840.113549.1.7.1";
inline constexpr const char* kSignedData = "1.2.840.113549.1.7.2";
inline constexpr const char* kContentType = "1.2.840.113549.1.9.3";
inline constexpr const char* kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr const char* kSigningTime = "1.2.840.113549.1.9.5";
inline constexpr const char* kTimeStampToken = "1.2.840.113549.1.9.16.2.14";  // id-aa-timeStampToken
inline constexpr const char* kTstInfo = "1.2.840.113549.1.9.16.1.4";        // id-ct-TSTInfo

// Key algorithm identifiers, compared against the algorithm field of a certificate's public key.
inline constexpr const char* kRsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr const char* kRsaPss = "1.2.840.113549.1.1.10";
inline constexpr const char* kEcPublicKey = "1.2.840.10045.2.1";

}  // namespace orv::cms::oids
