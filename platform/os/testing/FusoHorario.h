#pragma once
// Sets TZ for its lifetime (and tzset), restoring the previous value: for
// tests that read local-time texts in a zone of their choice.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orv::testing {

class FusoHorario {
public:
    explicit FusoHorario(const std::string& tz) {
        if (const char* antes = std::getenv("TZ")) anterior_ = antes;
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    ~FusoHorario() {
        if (anterior_) setenv("TZ", anterior_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    FusoHorario(const FusoHorario&) = delete;
    FusoHorario& operator=(const FusoHorario&) = delete;

private:
    std::optional<std::string> anterior_;
};

// The tests of dates read them in UTC.
class FusoUtc : public FusoHorario {
public:
    FusoUtc() : FusoHorario("UTC") {}
};

}  // namespace orv::testing
