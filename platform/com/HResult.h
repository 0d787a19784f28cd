#pragma once
// HRESULT: the status every COM call returns, and the Win32 error numbers that
// the registry functions return. The numbers are the public Windows values, so
// that a code printed by a tool reads as it would on Windows.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ComTypes.h"

namespace orv::com {

using HRESULT = std::int32_t;
using SCODE = HRESULT;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

namespace detail {
constexpr HRESULT hr(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace detail

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = detail::hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = detail::hr(0x80004002);
inline constexpr HRESULT E_POINTER = detail::hr(0x80004003);
inline constexpr HRESULT E_ABORT = detail::hr(0x80004004);
inline constexpr HRESULT E_FAIL = detail::hr(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = detail::hr(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = detail::hr(0x80070005);
inline constexpr HRESULT E_HANDLE = detail::hr(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = detail::hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = detail::hr(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = detail::hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = detail::hr(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = detail::hr(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = detail::hr(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = detail::hr(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = detail::hr(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = detail::hr(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = detail::hr(0x80040201);
inline constexpr HRESULT CO_E_NOTINITIALIZED = detail::hr(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = detail::hr(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = detail::hr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = detail::hr(0x800401F9);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = detail::hr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = detail::hr(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = detail::hr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = detail::hr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = detail::hr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = detail::hr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = detail::hr(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = detail::hr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = detail::hr(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = detail::hr(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = detail::hr(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = detail::hr(0x8002000F);
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = detail::hr(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = detail::hr(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = detail::hr(0x8002802B);

// Win32 error numbers (what the registry functions return; 0 is success).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_POSSIBLE_DEADLOCK = 1131;

// Wraps a Win32 error number in an HRESULT of the Win32 facility, as Windows does.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
    if (error <= 0) return error;
    return detail::hr((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

// The symbolic name of a code this runtime knows ("E_NOINTERFACE",
// "HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)" is given as "E_ACCESSDENIED"), or
// an empty view for any other value.
std::string_view hresultName(HRESULT hr);
// "0x80004002 (E_NOINTERFACE)", or just the hexadecimal form for unknown codes.
std::string describeHResult(HRESULT hr);

}  // namespace orv::com
