/*
 * Tests late binding through IDispatch on the registered test server's Echo object. Each fixture
 * first registers the server and creates the object, then Call assembles a DISPPARAMS the way a
 * script host would: by value, by reference to owned storage, into VARIANT variables, or with
 * named arguments. The cases check name lookup, argument coercion and counting, which index
 * argError reports, out parameters, exceptions, and that the late-bound and vtable paths act on
 * one object. The last test checks that interface descriptions refuse inconsistent method tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/Runtime.h"
#include "platform/com/TypeInfo.h"
#include "platform/os/testing/TempStateTree.h"
#include "testserver/IEcho.h"
#include "testserver/TestServerIds.h"

namespace orv::com {
namespace {

using namespace orv::com::testserver;

// The arguments of one Invoke, in the order a caller writes them (stored
// reversed, as IDispatch wants), plus the variables by-reference arguments
// point at. Everything is released at the end.
class Call {
public:
    Call() = default;
    Call(const Call&) = delete;
    // By-reference arguments own nothing, so clearing args_ releases only by-value BSTRs and
    // objects; the targets are freed here from their own vectors.
    ~Call() {
        for (VARIANT& v : args_) VariantClear(&v);
        for (VARIANT& v : variables_) VariantClear(&v);
        for (auto& slot : bstrSlots_) SysFreeString(*slot);
        VariantClear(&result);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
    }
    // vt may be VT_INT, but the value is always written through lVal.
    Call& integer(LONG v, VARTYPE vt = VT_I4) {
        VARIANT& a = add();
        a.vt = vt;
        a.lVal = v;
        return *this;
    }
    Call& text(const char* utf8) {
        VARIANT& a = add();
        a.vt = VT_BSTR;
        a.bstrVal = utf8 ? bstrFromUtf8(utf8) : nullptr;
        return *this;
    }
    Call& object(IUnknown* p) {
        VARIANT& a = add();
        a.vt = VT_UNKNOWN;
        a.punkVal = p;
        if (p) p->AddRef();
        return *this;
    }
    Call& empty() {
        add();
        return *this;
    }
    // By reference to an INT owned here.
    Call& intRef(INT initial) {
        ints_.push_back(std::make_unique<INT>(initial));
        VARIANT& a = add();
        a.vt = VT_BYREF | VT_I4;
        a.plVal = ints_.back().get();
        return *this;
    }
    Call& bstrRef(const char* initial) {
        bstrSlots_.push_back(std::make_unique<BSTR>(initial ? bstrFromUtf8(initial) : nullptr));
        VARIANT& a = add();
        a.vt = VT_BYREF | VT_BSTR;
        a.pbstrVal = bstrSlots_.back().get();
        return *this;
    }
    // By reference to a VARIANT variable, as script engines pass outputs.
    Call& variableRef() {
        // The reserve keeps each variable's address, which a by-reference argument holds, valid
        // for up to eight variables.
        variables_.reserve(8);
        VARIANT& var = variables_.emplace_back();
        VariantInit(&var);
        VARIANT& a = add();
        a.vt = VT_BYREF | VT_VARIANT;
        a.pvarVal = &var;
        return *this;
    }
    Call& named(std::vector<DISPID> positions) {
        named_ = std::move(positions);
        return *this;
    }

    HRESULT invoke(IDispatch* d, DISPID id, WORD flags = DISPATCH_METHOD) {
        // IDispatch expects positional arguments last to first, so for c.integer(1).text("x")
        // index 0 of the array is the text. argError reports indexes in this reversed array.
        std::vector<VARIANT> reversed(args_.rbegin(), args_.rend());
        // Named arguments come first in the array, in the order given.
        if (!named_.empty()) reversed.assign(args_.begin(), args_.end());
        DISPPARAMS p{reversed.data(), named_.empty() ? nullptr : named_.data(), static_cast<UINT>(reversed.size()),
                     static_cast<UINT>(named_.size())};
        // The array is a shallow copy: the arguments stay owned by args_.
        return d->Invoke(id, IID_NULL, 0, flags, &p, &result, &exception, &argError);
    }

    INT intAt(std::size_t i) const { return *ints_[i]; }
    std::string bstrAt(std::size_t i) const { return utf8FromBstr(*bstrSlots_[i]); }
    const VARIANT& variableAt(std::size_t i) const { return variables_[i]; }

    VARIANT result{};
    EXCEPINFO exception{};
    // argError starts at a value no case expects, so a test can tell whether Invoke wrote it.
    UINT argError = 9999;

private:
    VARIANT& add() {
        // By-reference VARIANTs point into ints_, bstrSlots_ or variables_, and the arrays handed
        // to Invoke are copies of these entries. Reserving eight slots stops the entries from
        // moving while a call has at most eight arguments.
        args_.reserve(8);  // addresses of by-reference targets stay put
        VARIANT& a = args_.emplace_back();
        VariantInit(&a);
        return a;
    }
    std::vector<VARIANT> args_;
    std::vector<VARIANT> variables_;
    std::vector<std::unique_ptr<INT>> ints_;
    std::vector<std::unique_ptr<BSTR>> bstrSlots_;
    std::vector<DISPID> named_;
};

class ComDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test registers the test server through its exported entry point, as a registration
        // tool would, before creating the object by ProgID.
        ASSERT_EQ(orv::com::testing::callServerEntry(ORV_COM_TESTSERVER, "DllRegisterServer"), S_OK);
        ASSERT_EQ(createInstance("OrvComTest.Echo", echo_), S_OK);
        dispatch_ = echo_.as<IDispatch>();
        ASSERT_TRUE(dispatch_);
        VariantInit(&unused_);
    }
    void TearDown() override {
        // Both interface pointers are released before CoFreeUnusedLibraries, so no reference to
        // the server's object is still held when unused libraries are freed.
        dispatch_.reset();
        echo_.reset();
        CoFreeUnusedLibraries();
    }
    DISPID idOf(const std::u16string& name) {
        // The name is copied because GetIDsOfNames takes non-const LPOLESTRs; -99 marks an id it
        // never wrote.
        std::u16string copy = name;
        LPOLESTR names[] = {copy.data()};
        DISPID id = -99;
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        return id;
    }

    orv::testing::TempStateTree tree_;
    ComPtr<IEcho> echo_;
    ComPtr<IDispatch> dispatch_;
    VARIANT unused_;
};

struct NameCase {
    std::vector<std::u16string> names;
    HRESULT expected;
    std::vector<DISPID> ids;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << utf8FromUtf16(c.names[0]); }

class ComDispatchNames : public ComDispatch, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ComDispatchNames, MapNamesWithoutCase) {
    std::vector<std::u16string> names = GetParam().names;
    std::vector<LPOLESTR> pointers;
    for (auto& n : names) pointers.push_back(n.data());
    // Every slot starts at 12345, so the expected ids show which slots GetIDsOfNames filled. Names
    // it does not know must come back as DISPID_UNKNOWN.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(names.size()), 0, ids.data()),
              GetParam().expected);
    EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    ComCases, ComDispatchNames,
    ::testing::Values(NameCase{{u"setName"}, S_OK, {1}}, NameCase{{u"SETNAME"}, S_OK, {1}},
                      NameCase{{u"Split"}, S_OK, {5}}, NameCase{{u"bump"}, S_OK, {0x10}},
                      NameCase{{u"nothing"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
                      NameCase{{u"split", u"__PARTES", u"__texto"}, S_OK, {5, 2, 0}},
                      NameCase{{u"split", u"__retorno"}, DISP_E_UNKNOWNNAME, {5, DISPID_UNKNOWN}},
                      NameCase{{u"add", u"__nada"}, DISP_E_UNKNOWNNAME, {3, DISPID_UNKNOWN}}));

TEST_F(ComDispatch, RefusesAnInterfaceOtherThanNull) {
    std::u16string name = u"add";
    LPOLESTR names[] = {name.data()};
    DISPID id;
    // Both GetIDsOfNames and Invoke accept only IID_NULL as the interface id, even the object's
    // own IID.
    EXPECT_EQ(dispatch_->GetIDsOfNames(IEcho::kIid, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch_->Invoke(3, IEcho::kIid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

struct InvokeCase {
    const char* label;
    DISPID id;
    std::function<void(Call&)> arguments;
    HRESULT expected;
    std::function<void(const Call&)> check;
    WORD flags = DISPATCH_METHOD;
};
void PrintTo(const InvokeCase& c, std::ostream* os) { *os << c.label; }

class ComDispatchInvoke : public ComDispatch, public ::testing::WithParamInterface<InvokeCase> {};

TEST_P(ComDispatchInvoke, Calls) {
    Call call;
    GetParam().arguments(call);
    EXPECT_EQ(call.invoke(dispatch_.get(), GetParam().id, GetParam().flags), GetParam().expected);
    if (GetParam().check) GetParam().check(call);
}

// A value that is not a BSTR prints as its type number, so a failed comparison shows what came
// back.
std::string text(const VARIANT& v) { return v.vt == VT_BSTR ? utf8FromBstr(v.bstrVal) : "<vt " + std::to_string(v.vt) + ">"; }

INSTANTIATE_TEST_SUITE_P(
    ComCases, ComDispatchInvoke,
    ::testing::Values(
        InvokeCase{"add_integers", 3, [](Call& c) { c.integer(2).integer(40); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.result.vt, VT_INT); EXPECT_EQ(c.result.intVal, 42); }},
        InvokeCase{"add_with_both_flags", 3, [](Call& c) { c.integer(2, VT_INT).integer(-3); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.result.intVal, -1); },
                   static_cast<WORD>(DISPATCH_METHOD | DISPATCH_PROPERTYGET)},
        InvokeCase{"add_coerces_text", 3, [](Call& c) { c.text("2").intRef(40); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.result.intVal, 42); }},
        InvokeCase{"add_mismatch", 3, [](Call& c) { c.integer(1).text("x"); }, DISP_E_TYPEMISMATCH,
                   [](const Call& c) { EXPECT_EQ(c.argError, 0u); EXPECT_EQ(c.result.vt, VT_EMPTY); }},
        InvokeCase{"add_first_mismatch", 3, [](Call& c) { c.text("x").integer(1); }, DISP_E_TYPEMISMATCH,
                   [](const Call& c) { EXPECT_EQ(c.argError, 1u); }},
        InvokeCase{"add_overflow", 3, [](Call& c) { c.text("99999999999").integer(1); }, DISP_E_OVERFLOW, nullptr},
        InvokeCase{"add_too_few", 3, [](Call& c) { c.integer(1); }, DISP_E_BADPARAMCOUNT, nullptr},
        InvokeCase{"add_too_many", 3, [](Call& c) { c.integer(1).integer(2).integer(3); }, DISP_E_BADPARAMCOUNT,
                   nullptr},
        InvokeCase{"add_named", 3, [](Call& c) { c.integer(40).integer(2).named({1, 0}); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.result.intVal, 42); }},
        InvokeCase{"add_named_twice", 3, [](Call& c) { c.integer(40).integer(2).named({1, 1}); },
                   DISP_E_PARAMNOTFOUND, nullptr},
        InvokeCase{"split_outputs_by_reference", 5, [](Call& c) { c.text("um dois três").bstrRef(nullptr).intRef(0); },
                   S_OK,
                   [](const Call& c) {
                       EXPECT_EQ(c.bstrAt(0), "um");
                       EXPECT_EQ(c.intAt(0), 3);
                       EXPECT_EQ(c.result.vt, VT_I4);
                       EXPECT_EQ(c.result.lVal, 1);
                   }},
        InvokeCase{"split_outputs_into_variables", 5, [](Call& c) { c.text("a b").variableRef().variableRef(); }, S_OK,
                   [](const Call& c) {
                       EXPECT_EQ(text(c.variableAt(0)), "a");
                       EXPECT_EQ(c.variableAt(1).vt, VT_I4);
                       EXPECT_EQ(c.variableAt(1).lVal, 2);
                   }},
        InvokeCase{"split_output_by_value", 5, [](Call& c) { c.text("a").text("").integer(0); }, DISP_E_TYPEMISMATCH,
                   [](const Call& c) { EXPECT_EQ(c.argError, 1u); }},
        InvokeCase{"reverse_in_out", 4, [](Call& c) { c.bstrRef("abç"); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.bstrAt(0), "çba"); }},
        InvokeCase{"bump_unmarked", 0x10, [](Call& c) { c.intRef(41); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(c.intAt(0), 42); }},
        InvokeCase{"fail_default", 8, [](Call& c) { c.integer(0); }, DISP_E_EXCEPTION,
                   [](const Call& c) {
                       EXPECT_EQ(c.exception.scode, E_FAIL);
                       EXPECT_EQ(utf8FromBstr(c.exception.bstrSource), "IEcho");
                   }},
        InvokeCase{"fail_given", 8, [](Call& c) { c.integer(static_cast<LONG>(E_ACCESSDENIED)); }, DISP_E_EXCEPTION,
                   [](const Call& c) { EXPECT_EQ(c.exception.scode, E_ACCESSDENIED); }},
        InvokeCase{"unknown_member", 77, [](Call&) {}, DISP_E_MEMBERNOTFOUND, nullptr},
        InvokeCase{"property_put", 1, [](Call& c) { c.text("x"); }, DISP_E_MEMBERNOTFOUND, nullptr,
                   DISPATCH_PROPERTYPUT},
        InvokeCase{"null_object", 7, [](Call& c) { c.empty(); }, S_OK,
                   [](const Call& c) { EXPECT_EQ(text(c.result), "<none>"); }},
        InvokeCase{"object_expected", 7, [](Call& c) { c.integer(1); }, DISP_E_TYPEMISMATCH, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ComDispatch, NullStringCountsAsEmpty) {
    Call set;
    set.text(nullptr);
    // A null BSTR is accepted as an argument, and reading it back gives an allocated empty string
    // rather than null.
    ASSERT_EQ(set.invoke(dispatch_.get(), 1), S_OK);
    Call get;
    ASSERT_EQ(get.invoke(dispatch_.get(), 2), S_OK);
    ASSERT_EQ(get.result.vt, VT_BSTR);
    EXPECT_EQ(utf8FromBstr(get.result.bstrVal), "");
}

TEST_F(ComDispatch, PassesObjectsBothWays) {
    Call make;
    make.text("filho");
    ASSERT_EQ(make.invoke(dispatch_.get(), 6), S_OK);
    ASSERT_EQ(make.result.vt, VT_DISPATCH);
    Call name;
    // The VT_DISPATCH result is passed back as VT_UNKNOWN; Call takes its own reference to it.
    name.object(make.result.pdispVal);
    ASSERT_EQ(name.invoke(dispatch_.get(), 7), S_OK);
    EXPECT_EQ(text(name.result), "filho");
}

TEST_F(ComDispatch, LateAndEarlyBoundCallsReachTheSameObject) {
    Call set;
    set.text("Maria");
    ASSERT_EQ(set.invoke(dispatch_.get(), idOf(u"setname")), S_OK);
    Bstr name;
    ASSERT_EQ(echo_->getName(name.put()), S_OK);
    EXPECT_EQ(name.utf8(), "Maria");
    INT count = 0;
    ASSERT_EQ(echo_->callCount(&count), S_OK);
    // The count of 3 shows that calls through Invoke and through the vtable change the same
    // object's state.
    EXPECT_EQ(count, 3);
}

TEST_F(ComDispatch, DescribesItsInterface) {
    UINT count = 0;
    ASSERT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    // The interface has one type info, so index 1 is out of range.
    EXPECT_EQ(dispatch_->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(dispatch_->GetTypeInfo(0, 0, info.put()), S_OK);
    const InterfaceInfo* described = nullptr;
    ASSERT_EQ(info->GetInterfaceInfo(&described), S_OK);
    EXPECT_EQ(described->name(), "IEcho");
    EXPECT_EQ(described->iid(), IEcho::kIid);
    ASSERT_EQ(described->methods().size(), 10u);
    const MethodInfo* split = described->findByName("SPLIT");
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->params.size(), 4u);
    // split has four parameters but takes three arguments, because the retval is not passed by the
    // caller.
    EXPECT_EQ(split->argumentCount(), 3u);
    EXPECT_EQ(split->params[1].name, "__primeiro");
    EXPECT_EQ(split->params[1].direction, ParamDirection::Out);
    EXPECT_EQ(split->params[1].type, VT_BSTR);
    EXPECT_TRUE(split->params[1].byRef);
    EXPECT_EQ(split->params[3].direction, ParamDirection::Retval);
    EXPECT_EQ(described->findByDispid(3)->params[2].type, VT_INT);
    EXPECT_EQ(described->findByDispid(6)->params[1].type, VT_DISPATCH);
}

// A local implementation: tables are checked when they are built.
class IBroken : public IDispatch {
public:
    static constexpr Guid kIid = Guid::parse("{0E3A8C51-2C7B-4B7E-9E55-6F3F1D2B9A11}");
    using BaseInterface = IDispatch;
    virtual HRESULT one(INT a) = 0;
    virtual HRESULT two(BSTR b) = 0;
};

TEST(ComInterfaceInfo, RejectsDuplicateDispidsNamesAndForeignMembers) {
    using namespace orv::com::param;
    // Both methods claim DISPID 1, so the table is refused.
    EXPECT_THROW(describeInterface<IBroken>("IBroken", {method<&IBroken::one>("one", 1, in("a")),
                                                        method<&IBroken::two>("two", 1, in("b"))}),
                 std::logic_error);
    // The names differ only in case, which counts as a duplicate because lookup ignores case.
    EXPECT_THROW(describeInterface<IBroken>("IBroken", {method<&IBroken::one>("same", 1, in("a")),
                                                        method<&IBroken::two>("SAME", 2, in("b"))}),
                 std::logic_error);
    // A method of IEcho cannot be described as a member of IBroken.
    EXPECT_THROW(describeInterface<IBroken>("IBroken", {method<&IEcho::fail>("fail", 1, in("c"))}),
                 std::logic_error);
    EXPECT_NO_THROW(describeInterface<IBroken>("IBroken", {method<&IBroken::one>("one", 1, in("a")),
                                                           method<&IBroken::two>("two", 2, in("b"))}));
}

}  // namespace
}  // namespace orv::com
