// SPDX-License-Identifier: MIT
// Clocks and the median, shared by the bench programs. CPU time is the whole process's, so
// that work a measured call hands to another thread still counts.
#pragma once

#include <vector>

namespace bench {

double ProcessCpuMs();
double WallMs();
// The median of the samples (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> samples);
// CPU milliseconds of each of `runs` calls of `work`, after one call that is not counted.
template <typename Work>
std::vector<double> CpuSamples(int runs, Work&& work)
{
    work();
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const double start = ProcessCpuMs();
        work();
        samples.push_back(ProcessCpuMs() - start);
    }
    return samples;
}

} // namespace bench
