// Shared helpers of the database benchmarks: a temporary database file, a
// monotonic clock, the median of repeated runs and the BENCH output line.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace stralo::bench {

// Creates a unique folder under the system temporary directory with mkdtemp. On failure path()
// stays empty, which callers check. The destructor removes the folder and its contents and ignores
// any errors.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "stralo-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

template <class F>
double time_ms(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by copy, so sorting leaves the caller's order alone. For example, {3, 1, 2}
// gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void print_bench(const std::string& name, double value, const std::string& unit,
                        const std::string& target) {
    std::printf("BENCH\t%s\t%.3f\t%s\t%s\n", name.c_str(), value, unit.c_str(), target.c_str());
    // Flushed so that each line reaches a pipe as soon as it is printed.
    std::fflush(stdout);
}

}  // namespace stralo::bench
