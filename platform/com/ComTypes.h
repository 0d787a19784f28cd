#pragma once
// The plain integer and character types that COM signatures are written in.
// Widths are those of 32-bit Windows, fixed here because Linux's `long` is 64
// bits wide and `wchar_t` 32 bits: LONG and INT are both 32-bit signed, and
// OLECHAR is a UTF-16 code unit.
//
// Everything lives in orv::com; a file that also includes pcsc-lite (whose
// DWORD and LONG are declared globally with other widths) should qualify these
// names rather than import the whole namespace.

#include <cstdint>

namespace orv::com {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = std::int32_t;        // non-zero is true
using LCID = std::uint32_t;       // locale identifier; the runtime ignores it
using DISPID = std::int32_t;      // member identifier of a dispatch interface
using MEMBERID = DISPID;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;  // VARIANT_TRUE is -1

using OLECHAR = char16_t;
// A BSTR points at the first character; a 32-bit byte length sits just before
// it and a zero character just after the text (see Bstr.h).
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

}  // namespace orv::com
