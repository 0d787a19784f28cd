// orv-script: a small script host. Creates one object by ProgID (or CLSID)
// and calls its methods by name through IDispatch, one after the other on the
// same object, printing every output. See usage() for the syntax.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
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

using namespace orv::com;

namespace {

constexpr int kUsage = 1;
constexpr int kCreateFailed = 2;
constexpr int kUnknownMethod = 3;
constexpr int kCallFailed = 4;

void usage(std::FILE* out) {
    std::fputs(
        "usage: orv-script <ProgID|{CLSID}> <method> [arg...] [-- <method> [arg...]]...\n"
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
        "Exit status: 0 all calls succeeded; 1 bad arguments; 2 the object cannot\n"
        "be created; 3 no such method; 4 a call failed (the first failure stops).\n",
        out);
}

struct Call {
    std::string method;
    std::vector<std::string> args;
};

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

bool takesArgument(const ParamInfo& p) {
    return p.direction == ParamDirection::In || p.direction == ParamDirection::InOut ||
           p.direction == ParamDirection::Unmarked;
}

int runCall(IDispatch* object, const InterfaceInfo* info, const Call& call) {
    std::u16string name = utf16FromUtf8(call.method);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) {
        std::fprintf(stderr, "orv-script: %s: no such method (%s)\n", call.method.c_str(), describeHResult(hr).c_str());
        return kUnknownMethod;
    }
    const MethodInfo* method = info ? info->findByDispid(id) : nullptr;

    // values[k]: the k-th argument's value; outputs are passed by reference to it.
    std::size_t count = call.args.size();
    if (method) {
        count = method->argumentCount();
        std::size_t wanted = 0;
        std::string list;
        for (std::size_t k = 0; k < count; ++k) {
            if (!takesArgument(method->params[k])) continue;
            ++wanted;
            list += (list.empty() ? "" : ", ") + method->params[k].name;
        }
        if (wanted != call.args.size()) {
            std::fprintf(stderr, "orv-script: %s takes %zu argument%s (%s), %zu given\n", call.method.c_str(),
                         wanted, wanted == 1 ? "" : "s", list.c_str(), call.args.size());
            return kUsage;
        }
    }
    std::vector<VARIANT> values(count), passed(count);
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        VariantInit(&values[k]);
        const ParamInfo* p = method ? &method->params[k] : nullptr;
        if (!p || takesArgument(*p)) setArgument(values[k], call.args[next++]);
        VARIANT& slot = passed[count - 1 - k];  // Invoke reads arguments last to first
        VariantInit(&slot);
        if (p && p->isOutput()) {
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = &values[k];
        } else {
            slot = values[k];  // borrowed: values[k] keeps ownership
        }
    }
    DISPPARAMS params{passed.data(), nullptr, static_cast<UINT>(count), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argError = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, &argError);

    int status = 0;
    if (FAILED(hr)) {
        std::string reason = describeHResult(hr);
        if (hr == DISP_E_EXCEPTION) reason += ": the method failed with " + describeHResult(exception.scode);
        if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
            const std::size_t k = count - 1 - argError;
            reason += ": argument " + std::to_string(k + 1);
            if (method && k < count) reason += " (" + method->params[k].name + ")";
        }
        std::fprintf(stderr, "orv-script: %s failed: %s\n", call.method.c_str(), reason.c_str());
        status = kCallFailed;
    } else if (method) {
        for (std::size_t k = 0; k < count; ++k)
            if (method->params[k].isOutput())
                std::printf("%s=%s\n", method->params[k].name.c_str(), format(values[k]).c_str());
        if (method->hasRetval()) std::printf("%s=%s\n", method->params.back().name.c_str(), format(result).c_str());
    } else if (result.vt != VT_EMPTY) {
        std::printf("result=%s\n", format(result).c_str());
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
    for (VARIANT& v : values) VariantClear(&v);
    return status;
}

int run(const std::string& target, const std::vector<Call>& calls) {
    ComPtr<IDispatch> object;
    if (HRESULT hr = createInstance(target, object); FAILED(hr)) {
        std::fprintf(stderr, "orv-script: cannot create %s: %s\n", target.c_str(), describeHResult(hr).c_str());
        return kCreateFailed;
    }
    // Parameter names and directions, when the object describes itself.
    ComPtr<ITypeInfo> typeInfo;
    const InterfaceInfo* info = nullptr;
    UINT infoCount = 0;
    if (SUCCEEDED(object->GetTypeInfoCount(&infoCount)) && infoCount > 0 &&
        SUCCEEDED(object->GetTypeInfo(0, 0, typeInfo.put())) && typeInfo)
        typeInfo->GetInterfaceInfo(&info);
    for (const Call& call : calls) {
        if (int status = runCall(object.get(), info, call); status != 0) return status;
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        usage(stderr);
        return kUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        usage(stdout);
        return 0;
    }
    const std::string target = args[0];
    std::vector<Call> calls;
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
    if (calls.empty()) {
        std::fprintf(stderr, "orv-script: no method to call\n");
        usage(stderr);
        return kUsage;
    }
    for (const Call& c : calls) {
        if (c.method.empty()) {
            std::fprintf(stderr, "orv-script: a \"--\" is not followed by a method name\n");
            return kUsage;
        }
    }
    CoInitialize(nullptr);
    const int status = run(target, calls);
    CoUninitialize();
    return status;
}
