/*
 * Checks the HRESULT constants against their published Windows bit patterns and names, and the
 * wrapping of Win32 error numbers into HRESULTs. Each table row is one constant, its expected
 * 32-bit value and the name that hresultName and describeHResult must report.
 */
#include <gtest/gtest.h>

#include "platform/com/HResult.h"

namespace orv::com {
namespace {

struct CodeCase {
    HRESULT code;
    std::uint32_t bits;  // the public Windows value
    const char* name;
};
// Names each parameterized case after its constant, so a failing case shows which code broke.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class ComHResult : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ComHResult, HasTheWindowsValueAndItsName) {
    const CodeCase& c = GetParam();
    // HRESULT is signed and failure codes have the top bit set, so the comparison is done on the
    // unsigned bit pattern.
    EXPECT_EQ(static_cast<std::uint32_t>(c.code), c.bits);
    EXPECT_EQ(hresultName(c.code), c.name);
    // describeHResult may add text around the name; the test only requires the name to appear in
    // it.
    EXPECT_NE(describeHResult(c.code).find(c.name), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    ComTable, ComHResult,
    ::testing::Values(CodeCase{S_OK, 0, "S_OK"}, CodeCase{S_FALSE, 1, "S_FALSE"},
                      CodeCase{E_NOINTERFACE, 0x80004002, "E_NOINTERFACE"},
                      CodeCase{E_POINTER, 0x80004003, "E_POINTER"}, CodeCase{E_FAIL, 0x80004005, "E_FAIL"},
                      CodeCase{E_OUTOFMEMORY, 0x8007000E, "E_OUTOFMEMORY"},
                      CodeCase{E_INVALIDARG, 0x80070057, "E_INVALIDARG"},
                      CodeCase{E_ACCESSDENIED, 0x80070005, "E_ACCESSDENIED"},
                      CodeCase{CLASS_E_NOAGGREGATION, 0x80040110, "CLASS_E_NOAGGREGATION"},
                      CodeCase{CLASS_E_CLASSNOTAVAILABLE, 0x80040111, "CLASS_E_CLASSNOTAVAILABLE"},
                      CodeCase{REGDB_E_CLASSNOTREG, 0x80040154, "REGDB_E_CLASSNOTREG"},
                      CodeCase{DISP_E_UNKNOWNNAME, 0x80020006, "DISP_E_UNKNOWNNAME"},
                      CodeCase{DISP_E_MEMBERNOTFOUND, 0x80020003, "DISP_E_MEMBERNOTFOUND"},
                      CodeCase{DISP_E_BADPARAMCOUNT, 0x8002000E, "DISP_E_BADPARAMCOUNT"},
                      CodeCase{DISP_E_TYPEMISMATCH, 0x80020005, "DISP_E_TYPEMISMATCH"},
                      CodeCase{SELFREG_E_CLASS, 0x80040201, "SELFREG_E_CLASS"}));

TEST(ComHResultWin32, WrapsWin32ErrorsInTheWin32Facility) {
    // Zero is wrapped to zero, so success stays S_OK rather than gaining a facility.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    // ERROR_BADDB is 1009, hex 0x3F1; the wrap keeps it in the low 16 bits and sets the failure
    // bit with facility 7, giving 0x800703F1.
    EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_BADDB)), 0x800703F1u);
    EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    // A code with no known name is described as 0x followed by its eight hex digits in upper case.
    EXPECT_EQ(describeHResult(static_cast<HRESULT>(0x80001234u)), "0x80001234");
}

}  // namespace
}  // namespace orv::com
