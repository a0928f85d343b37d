#pragma once
// FFTW wisdom shared by every program of one benchmark run, so that all of them, the velmo
// tool included, run the same plans: FFTW_MEASURE picks among plans whose speeds differ by
// some per cent, and may pick differently in every process.

#include <string>

namespace velmo::bench {

// Adds the wisdom in the file at path to the planner when the file exists. Throws
// std::runtime_error when it exists but holds no wisdom the library reads.
void ImportWisdomIfPresent(const std::string& path);

// Writes the planner's wisdom to path. Throws std::runtime_error when it cannot.
void ExportWisdom(const std::string& path);

// Takes "--wisdom FILE" out of argc and argv; returns FILE, or "" when absent.
std::string TakeWisdomOption(int& argc, char** argv);

}  // namespace velmo::bench
