/*
 * Maps HRESULT values to their symbolic names by a linear search of one constant table, and builds
 * display text that holds the hex code and, when the table knows the code, its name.
 * describeHResult supplies the error description that the dispatch code puts into EXCEPINFO, so a
 * listed code shows as readable text there.
 */
#include "platform/com/HResult.h"

#include <array>
#include <cstdio>
#include <utility>

namespace orv::com {

namespace {

// Pairs one code with the text printed for it.
struct NamedCode {
    HRESULT code;
    std::string_view name;
};

// One table, walked by the tests; HRESULT_FROM_WIN32 forms of the registry
// errors are listed so that tools print a reason instead of a bare number.
constexpr std::array kNames = {
    NamedCode{S_OK, "S_OK"},
    NamedCode{S_FALSE, "S_FALSE"},
    NamedCode{E_NOTIMPL, "E_NOTIMPL"},
    NamedCode{E_NOINTERFACE, "E_NOINTERFACE"},
    NamedCode{E_POINTER, "E_POINTER"},
    NamedCode{E_ABORT, "E_ABORT"},
    NamedCode{E_FAIL, "E_FAIL"},
    NamedCode{E_UNEXPECTED, "E_UNEXPECTED"},
    NamedCode{E_ACCESSDENIED, "E_ACCESSDENIED"},
    NamedCode{E_HANDLE, "E_HANDLE"},
    NamedCode{E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    NamedCode{E_INVALIDARG, "E_INVALIDARG"},
    NamedCode{CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    NamedCode{CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    NamedCode{REGDB_E_READREGDB, "REGDB_E_READREGDB"},
    NamedCode{REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
    NamedCode{REGDB_E_KEYMISSING, "REGDB_E_KEYMISSING"},
    NamedCode{REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    NamedCode{SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
    NamedCode{SELFREG_E_CLASS, "SELFREG_E_CLASS"},
    NamedCode{CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
    NamedCode{CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
    NamedCode{CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
    NamedCode{CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
    NamedCode{DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
    NamedCode{DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    NamedCode{DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
    NamedCode{DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    NamedCode{DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    NamedCode{DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
    NamedCode{DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
    NamedCode{DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
    NamedCode{DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
    NamedCode{DISP_E_BADINDEX, "DISP_E_BADINDEX"},
    NamedCode{DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
    NamedCode{DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
    NamedCode{TYPE_E_REGISTRYACCESS, "TYPE_E_REGISTRYACCESS"},
    NamedCode{TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED"},
    NamedCode{TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "HRESULT_FROM_WIN32(ERROR_INVALID_DATA)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_BADDB), "HRESULT_FROM_WIN32(ERROR_BADDB)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_CANTWRITE), "HRESULT_FROM_WIN32(ERROR_CANTWRITE)"},
    NamedCode{HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "HRESULT_FROM_WIN32(ERROR_KEY_DELETED)"},
};

}  // namespace

// Searches the table in order, so the first entry with an equal code wins. A code that is not
// listed gives an empty view, which describeHResult takes to mean there is no name.
std::string_view hresultName(HRESULT hr) {
    for (const NamedCode& n : kNames)
        if (n.code == hr) return n.name;
    return {};
}

std::string describeHResult(HRESULT hr) {
    char hex[16];
    // Casting to unsigned prints failure codes, which have the top bit set, as eight hex digits
    // instead of a negative number; the ten characters fit the 16-byte buffer.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
    std::string text = hex;
    // S_OK becomes "0x00000000 (S_OK)"; an unlisted code is shown as its hex form alone.
    if (std::string_view name = hresultName(hr); !name.empty()) {
        text += " (";
        text += name;
        text += ")";
    }
    return text;
}

}  // namespace orv::com
