// Variables of this process's environment set for one test and put back
// as they were when it ends: for the parts that read their settings from
// the environment in the test's own process (the sound's server, its
// driver).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

    void set(const char* name, const std::string& value) {
        keep(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        keep(name);
        ::unsetenv(name);
    }

private:
    void keep(const char* name) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
