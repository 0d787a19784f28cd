// orv-script: a small script host. Creates one object by ProgID (or CLSID)
// and calls its methods by name through IDispatch, one after the other on the
// same object, printing every output; objects that methods return can be
// named and called in later calls of the same run. See usage() for the syntax.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "platform/com/Runtime.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Variant.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"

using namespace orv::com;

namespace {

// The exit statuses besides 0 (every call succeeded).
enum ExitStatus : int { kUsage = 1, kCreateFailed = 2, kUnknownMethod = 3, kCallFailed = 4 };

// Printed to standard output for --help and to standard error before a usage failure.
void usage(std::FILE* out) {
    std::fputs(
        "usage: orv-script <ProgID|{CLSID}> <method> [arg...] [=name]\n"
        "                  [-- [name.]<method> [arg...] [=name]]...\n"
        "\n"
        "Creates one object of the class (through the registry, as a Windows script\n"
        "host does) and calls the methods in order on that same object, by name\n"
        "through IDispatch, so state carries from one call to the next.\n"
        "\n"
        "Arguments fill the method's [in] and [in,out] parameters in order:\n"
        "  -12, 0, 42   an integer that fits 32 bits is passed as VT_I4\n"
        "  anything     any other text is passed as a string (VT_BSTR)\n"
        "  '\"42\"'       text inside double quotes is a string, quotes removed\n"
        "               (to pass a number, an empty string or \"--\" as a string)\n"
        "[out] parameters are supplied by the host.\n"
        "\n"
        "Output: after each call, one line per output, `name=value`: the [out] and\n"
        "[in,out] parameters in order, then the [out,retval] result. Strings are\n"
        "printed with \\\\, \\n, \\r, \\t and \\xHH escapes so that each value stays\n"
        "on its line; objects print as <object> or <null>. A method without type\n"
        "information prints its result as `result=value`.\n"
        "\n"
        "Objects that methods return: end a call with =name to keep the object it\n"
        "returns under that name, then call its methods in later calls as\n"
        "name.method (as a Windows script does with Set c = v.getCertificado(0)):\n"
        "  orv-script OrvSignerCOM.Verificador verifiqueAssinatura doc.p7s -- \\\n"
        "    getCertificado 0 =cert -- cert.getAssunto -- cert.getEmissor\n"
        "A name is letters, digits and _, not starting with a digit; naming again\n"
        "replaces the object kept before. A call that returns no object (or an\n"
        "empty one) for a name fails. Every kept object is released when the run\n"
        "ends. To pass text that starts with = as the last argument, quote it.\n"
        "\n"
        "Exit status: 0 all calls succeeded; 1 bad arguments; 2 the object cannot\n"
        "be created; 3 no such method; 4 a call failed (the first failure stops).\n",
        out);
}

// One segment of the command line between "--" separators. main's checking pass moves a "name."
// prefix into object and a trailing "=name" into keepAs.
struct Call {
    std::string object;  // name of a kept object; empty: the object the run created
    std::string method;
    std::vector<std::string> args;
    std::string keepAs;  // =name: keep the returned object under this name
};

// An object the script can call: the one the run created or one a method
// returned, with its description when it has one.
struct Target {
    ComPtr<IDispatch> object;
    ComPtr<ITypeInfo> typeInfo;  // keeps `info` alive
    // Null when the object gives no type information; its calls then run without parameter names
    // or directions.
    const InterfaceInfo* info = nullptr;
};

// Asks only for type info 0. Any failure along the way leaves typeInfo and info null but keeps the
// object, so it can still be called undescribed.
Target describe(ComPtr<IDispatch> object) {
    Target t;
    t.object = std::move(object);
    // Parameter names and directions, when the object describes itself.
    UINT infoCount = 0;
    if (SUCCEEDED(t.object->GetTypeInfoCount(&infoCount)) && infoCount > 0 &&
        SUCCEEDED(t.object->GetTypeInfo(0, 0, t.typeInfo.put())) && t.typeInfo)
        t.typeInfo->GetInterfaceInfo(&t.info);
    return t;
}

// ASCII letters, digits and _, with no leading digit: "f" and "_1" pass, while "1f" and the empty
// string fail.
bool isName(std::string_view text) {
    if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
    return text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
           std::string_view::npos;
}

// Quotes are checked first, so "\"42\"" becomes the string 42 and "\"\"" the empty string. Then an
// optional minus and digits are tried as int32. from_chars must fit and use every character, so
// "2147483648" falls through to a string. A lone "-" leaves no digits and is a string too.
void setArgument(VARIANT& v, const std::string& text) {
    VariantInit(&v);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        v.vt = VT_BSTR;
        v.bstrVal = bstrFromUtf8(std::string_view(text).substr(1, text.size() - 2));
        return;
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const bool numeric =
        !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (numeric) {
        std::int32_t n = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && ptr == text.data() + text.size()) {
            v.vt = VT_I4;
            v.lVal = n;
            return;
        }
    }
    v.vt = VT_BSTR;
    v.bstrVal = bstrFromUtf8(text);
}

// Works byte by byte. UTF-8 bytes of 0x80 and above pass unchanged, so "João" stays readable.
// Other control bytes become lowercase \xHH, for example 0x1B gives \x1b.
std::string escape(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

// VT_EMPTY prints as nothing, as in the "__retorno=" of an empty name. Types with no case are
// converted to a string, and one that cannot be converted prints as "<vt N>" with its type number.
std::string format(const VARIANT& v) {
    switch (v.vt) {
        case VT_EMPTY: return {};
        case VT_I4: return std::to_string(v.lVal);
        case VT_INT: return std::to_string(v.intVal);
        case VT_BSTR: return escape(utf8FromBstr(v.bstrVal));
        case VT_DISPATCH:
        case VT_UNKNOWN: return v.punkVal ? "<object>" : "<null>";
        default: {
            VARIANT text;
            VariantInit(&text);
            if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "<vt " + std::to_string(v.vt) + ">";
            std::string s = escape(utf8FromBstr(text.bstrVal));
            VariantClear(&text);
            return s;
        }
    }
}

// Unmarked parameters take an argument too: bump's unmarked __contador received "-5". The bump
// case's output shows the same parameter printed as an output.
bool takesArgument(const ParamInfo& p) {
    return p.direction == ParamDirection::In || p.direction == ParamDirection::InOut ||
           p.direction == ParamDirection::Unmarked;
}

// The object a call returned, as IDispatch, for `=name`; null when it gave none.
ComPtr<IDispatch> returnedObject(const VARIANT& result) {
    // The QueryInterface result is not checked. An object without IDispatch leaves the pointer
    // null, and runCall reports that like a missing object.
    ComPtr<IDispatch> object;
    if ((result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) && result.punkVal)
        result.punkVal->QueryInterface(IDispatch::kIid, object.putVoid());
    return object;
}

// True when the call gives one argument per [in] parameter of the method;
// else says what the method takes.
bool argumentsFit(const MethodInfo& method, const Call& call) {
    // Counts only parameters that take an argument. add's __a and __b make 2, so "add 1" reports
    // "takes 2 arguments (__a, __b), 1 given" and the call is never made.
    const std::size_t count = method.argumentCount();
    std::size_t wanted = 0;
    std::string list;
    for (std::size_t k = 0; k < count; ++k) {
        if (!takesArgument(method.params[k])) continue;
        ++wanted;
        list += (list.empty() ? "" : ", ") + method.params[k].name;
    }
    if (wanted != call.args.size()) {
        std::fprintf(stderr, "orv-script: %s takes %zu argument%s (%s), %zu given\n", call.method.c_str(), wanted,
                     wanted == 1 ? "" : "s", list.c_str(), call.args.size());
        return false;
    }
    return true;
}

// Why Invoke failed, naming the argument it refused where it says which.
std::string invokeFailure(HRESULT hr, const EXCEPINFO& exception, UINT argError, std::size_t count,
                          const MethodInfo* method) {
    // argError counts in Invoke's reversed order, so k = count - 1 - argError restores the
    // left-to-right position. With count 3 and argError 2, k is 0 and the message says argument 1.
    // The parameter name is added only when the method is described and k < count.
    std::string reason = describeHResult(hr);
    if (hr == DISP_E_EXCEPTION) reason += ": the method failed with " + describeHResult(exception.scode);
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
        const std::size_t k = count - 1 - argError;
        reason += ": argument " + std::to_string(k + 1);
        if (method && k < count) reason += " (" + method->params[k].name + ")";
    }
    return reason;
}

// Every output of a call that succeeded: its [out] parameters and return
// value by name, or the bare result of a method not described.
void printOutputs(const MethodInfo* method, const std::vector<VARIANT>& values, const VARIANT& result) {
    // values lines up with params, so index k names parameter k. The retval is printed last under
    // the last parameter's name. An undescribed method prints its result only when there is one.
    if (method) {
        for (std::size_t k = 0; k < values.size(); ++k)
            if (method->params[k].isOutput())
                std::printf("%s=%s\n", method->params[k].name.c_str(), format(values[k]).c_str());
        if (method->hasRetval()) std::printf("%s=%s\n", method->params.back().name.c_str(), format(result).c_str());
    } else if (result.vt != VT_EMPTY) {
        std::printf("result=%s\n", format(result).c_str());
    }
}

// Resolves the name to a DISPID, builds the arguments, invokes, then prints outputs or the
// failure. When kept is given, it also takes the returned object. The status it returns is 0 or
// one of ExitStatus.
int runCall(IDispatch* object, const InterfaceInfo* info, const Call& call, ComPtr<IDispatch>* kept) {
    std::u16string name = utf16FromUtf8(call.method);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    // An unknown name returns status 3 before any argument is built.
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) {
        std::fprintf(stderr, "orv-script: %s: no such method (%s)\n", call.method.c_str(), describeHResult(hr).c_str());
        return kUnknownMethod;
    }
    // The description is found by the DISPID the object gave, not by position.
    const MethodInfo* method = info ? info->findByDispid(id) : nullptr;

    // values[k]: the k-th argument's value; outputs are passed by reference to it.
    const std::size_t count = method ? method->argumentCount() : call.args.size();
    // The count is checked before any VARIANT is made, so a mismatch returns status 1 and has
    // nothing to free.
    if (method && !argumentsFit(*method, call)) return kUsage;
    std::vector<VARIANT> values(count), passed(count);
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        VariantInit(&values[k]);
        const ParamInfo* p = method ? &method->params[k] : nullptr;
        // next advances only for parameters that take arguments. [out] parameters keep an empty
        // value for the callee to fill, and argumentsFit has ensured there are enough arguments.
        if (!p || takesArgument(*p)) setArgument(values[k], call.args[next++]);
        VARIANT& slot = passed[count - 1 - k];  // Invoke reads arguments last to first
        VariantInit(&slot);
        // Outputs are passed by reference to values[k], so the callee writes straight into values
        // for printOutputs. For reverse, the callee frees the incoming string held there and
        // stores its new one.
        if (p && p->isOutput()) {
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = &values[k];
        } else {
            slot = values[k];  // borrowed: values[k] keeps ownership
        }
    }
    // No named arguments: every argument is positional.
    DISPPARAMS params{passed.data(), nullptr, static_cast<UINT>(count), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argError = 0;
    // result is always supplied, and a [out,retval] value comes back in it.
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, &argError);

    int status = 0;
    if (FAILED(hr)) {
        const std::string reason = invokeFailure(hr, exception, argError, count, method);
        std::fprintf(stderr, "orv-script: %s failed: %s\n", call.method.c_str(), reason.c_str());
        status = kCallFailed;
    } else {
        printOutputs(method, values, result);
    }
    // An object is taken only after a call that succeeded. A result that is no object, such as
    // getName with =n, fails with 4 after its outputs are already printed.
    if (status == 0 && kept) {
        *kept = returnedObject(result);
        if (!*kept) {
            std::fprintf(stderr, "orv-script: %s returned no object to name %s\n", call.method.c_str(),
                         call.keepAs.c_str());
            status = kCallFailed;
        }
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
    // Only values owns anything. passed holds borrowed copies or pointers and is not cleared,
    // since clearing both would free each string twice.
    for (VARIANT& v : values) VariantClear(&v);
    return status;
}

// Creates the object through the registry, returning 2 on failure. It describes the object once,
// then runs the calls in order and stops at the first non-zero status.
int run(const std::string& target, const std::vector<Call>& calls) {
    ComPtr<IDispatch> created;
    if (HRESULT hr = createInstance(target, created); FAILED(hr)) {
        std::fprintf(stderr, "orv-script: cannot create %s: %s\n", target.c_str(), describeHResult(hr).c_str());
        return kCreateFailed;
    }
    const Target main = describe(std::move(created));
    // Released when the run ends, whatever way it ends.
    std::map<std::string, Target> named;
    for (const Call& call : calls) {
        // at() finds every name here. main already checked that each name was given by an earlier
        // call, and a naming call that fails ends the run before its name would be used.
        const Target& callee = call.object.empty() ? main : named.at(call.object);
        ComPtr<IDispatch> returned;
        const int status =
            runCall(callee.object.get(), callee.info, call, call.keepAs.empty() ? nullptr : &returned);
        // Each call's lines are written before the next call starts, keeping them in order with
        // the messages on standard error.
        std::fflush(stdout);
        if (status != 0) return status;
        // Assigning over an existing name releases the object kept before: in
        // named_again_replaces, x ends up as "dois".
        if (!call.keepAs.empty()) named[call.keepAs] = describe(std::move(returned));
    }
    return 0;
}

}  // namespace

// Parses and checks the whole command line before COM starts or any object is created. It then
// runs the calls between CoInitialize and CoUninitialize.
int main(int argc, char** argv) {
    // The servers it drives work in the process's private temporary folder:
    // it goes with the process, however the process ends.
    orv::os::removePrivateTempDirsAtExit();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        usage(stderr);
        return kUsage;
    }
    // Help is recognised only as the first argument; anywhere later it is an ordinary word.
    if (args[0] == "--help" || args[0] == "-h") {
        usage(stdout);
        return 0;
    }
    const std::string target = args[0];
    std::vector<Call> calls;
    // A "--" opens a new call. The first word after it is the method and later words are its
    // arguments. The first word after the target opens the first call. Example: "add 2 40 --
    // getName" gives {add, [2, 40]} and {getName}. A trailing "--" leaves a call with no method.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") {
            calls.emplace_back();
            continue;
        }
        if (calls.empty() || calls.back().method.empty()) {
            if (calls.empty()) calls.emplace_back();
            calls.back().method = args[i];
        } else {
            calls.back().args.push_back(args[i]);
        }
    }
    // Empty only when the target was the sole argument.
    if (calls.empty()) {
        std::fprintf(stderr, "orv-script: no method to call\n");
        usage(stderr);
        return kUsage;
    }
    // Names are checked before anything runs: a misspelt one stops the run
    // before the first call rather than halfway.
    std::vector<std::string> known;
    for (Call& c : calls) {
        if (c.method.empty()) {
            std::fprintf(stderr, "orv-script: a \"--\" is not followed by a method name\n");
            return kUsage;
        }
        // Only a last argument longer than "=" names the result, so a lone "=" stays an argument.
        // "\"=x\"" starts with a quote and is passed as the text =x.
        if (!c.args.empty() && c.args.back().size() > 1 && c.args.back().front() == '=') {
            c.keepAs = c.args.back().substr(1);
            c.args.pop_back();
            if (!isName(c.keepAs)) {
                std::fprintf(stderr, "orv-script: %s: \"%s\" is not a name (letters, digits, _)\n", c.method.c_str(),
                             c.keepAs.c_str());
                return kUsage;
            }
        }
        // The text before the first dot names the object. It must have been kept by an earlier
        // call, so "f.getName -- makeChild f =f" fails here with nothing run.
        if (const std::size_t dot = c.method.find('.'); dot != std::string::npos) {
            c.object = c.method.substr(0, dot);
            c.method = c.method.substr(dot + 1);
            if (std::find(known.begin(), known.end(), c.object) == known.end()) {
                std::fprintf(stderr, "orv-script: %s.%s: no object is named %s by an earlier call\n",
                             c.object.c_str(), c.method.c_str(), c.object.c_str());
                return kUsage;
            }
        }
        // The name is recorded after the object check, so a call cannot call an object through the
        // name it is itself giving.
        if (!c.keepAs.empty()) known.push_back(c.keepAs);
    }
    // run holds every ComPtr in locals, so all objects are released when it returns, before
    // CoUninitialize.
    CoInitialize(nullptr);
    const int status = run(target, calls);
    CoUninitialize();
    return status;
}
